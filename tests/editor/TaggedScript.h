#pragma once

#include "editor/Base64Decode.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// A "SAMFD(tag, size, \"base64\")" script taken apart, with its payload decoded.
struct TaggedScript
{
  int tag;
  unsigned long encodedSize;
  std::string base64;
  std::string payload;
};

inline std::optional<TaggedScript> ParseTaggedScript(const std::string& script)
{
  static const std::regex form(R"re(^SAMFD\((-?[0-9]+), ([0-9]+), "([A-Za-z0-9+/=]*)"\)$)re");
  std::smatch m;
  if (!std::regex_match(script, m, form))
    return std::nullopt;
  TaggedScript t{std::stoi(m[1].str()), std::stoul(m[2].str()), m[3].str(), {}};
  std::vector<uint8_t> bytes(tarvik::DecodedBufferSize(t.base64.size()));
  const std::size_t n = tarvik::DecodeBase64(t.base64, bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
  t.payload.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  return t;
}
