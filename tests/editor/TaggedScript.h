/*
 * Takes apart a SAMFD(tag, size, "base64") script so tests can compare the announced size, the
 * base64 text and the decoded bytes with what was sent; any other shape gives nullopt.
 */
#pragma once

#include "editor/Base64Decode.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A "SAMFD(tag, size, \"base64\")" script taken apart, with its payload decoded.
struct TaggedScript
{
  int tag = 0;
  unsigned long encodedSize = 0;
  std::string base64;
  std::string payload;
};

inline std::optional<TaggedScript> ParseTaggedScript(std::string_view script)
{
  TaggedScript t;
  const auto skip = [&](std::string_view text) {
    if (script.substr(0, text.size()) != text)
      return false;
    script.remove_prefix(text.size());
    return true;
  };
  // Generic, so one helper parses both the int tag, negative ones included, and the unsigned size,
  // consuming what it matched.
  const auto number = [&](auto& value) {
    const auto [end, error] = std::from_chars(script.data(), script.data() + script.size(), value);
    if (error != std::errc())
      return false;
    script.remove_prefix(static_cast<std::size_t>(end - script.data()));
    return true;
  };
  if (!skip("SAMFD(") || !number(t.tag) || !skip(", ") || !number(t.encodedSize) || !skip(", \""))
    return std::nullopt;
  const std::size_t quote = script.find('"');
  // The text must end in the closing quote and parenthesis, so a script cut at the length limit is
  // refused.
  if (quote == std::string_view::npos || script.substr(quote) != "\")")
    return std::nullopt;
  t.base64 = std::string(script.substr(0, quote));
  if (t.base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
      std::string::npos)
    return std::nullopt;
  std::vector<uint8_t> bytes(tarvik::DecodedBufferSize(t.base64.size()));
  // n trims the buffer to the bytes actually decoded.
  const std::size_t n = tarvik::DecodeBase64(t.base64, bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
  t.payload.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  return t;
}
