#pragma once

// A base64 decoder of the tests' own, kept apart from the plug-in's DecodeBase64 so that the embedded
// page is checked against an independent reading:
//   #include "tests/support/ReferenceBase64.h"
//   const std::string page = tarvik::test::DecodeBase64Reference(tarvik::EmbeddedPageBase64());
// Every digit gives six bits; the first character that is not a digit ('=' included) ends the text.

#include <string>
#include <string_view>

namespace tarvik::test
{

inline constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline bool IsBase64Digit(char c)
{
  return kBase64Digits.find(c) != std::string_view::npos;
}

inline std::string DecodeBase64Reference(std::string_view text)
{
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text)
  {
    const auto d = kBase64Digits.find(c);
    if (d == std::string_view::npos)
      break;
    bits = (bits << 6 | static_cast<unsigned>(d)) & 0xFFFFFFu;
    count += 6;
    if (count >= 8)
    {
      count -= 8;
      out.push_back(static_cast<char>(bits >> count & 0xFFu));
    }
  }
  return out;
}

} // namespace tarvik::test
