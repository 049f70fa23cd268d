/*
 * Locale-independent text helpers for the page: numbers with six fixed decimals, and base64 of raw
 * bytes.
 */
#include "platform/iplug/IPlugText.h"

#include <charconv>
#include <cstdint>

namespace iplug
{

void AppendFixed6(std::string& text, double value)
{
  // The largest double has 309 integer digits; with sign, point and six decimals 320 characters do.
  char buffer[320];
  // to_chars ignores the locale; 0.5 gives "0.500000".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  text.append(buffer, result.ptr);
}

std::size_t Base64BufferSize(std::size_t n)
{
  // Four characters per started group of three bytes, plus the zero: 4 bytes make 2 groups, so 9.
  return (n + 2) / 3 * 4 + 1;
}

void AppendBase64(std::string& text, const void* data, std::size_t n)
{
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* bytes = static_cast<const uint8_t*>(data);
  // No terminating zero is appended, hence one less than the buffer size.
  text.reserve(text.size() + Base64BufferSize(n) - 1);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3)
  {
    const uint32_t word = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += kAlphabet[(word >> 18) & 63];
    text += kAlphabet[(word >> 12) & 63];
    text += kAlphabet[(word >> 6) & 63];
    text += kAlphabet[word & 63];
  }
  // A one-byte tail gives two characters and two '=', a two-byte tail three characters and one
  // '='; so 4 bytes become 8 characters.
  if (const std::size_t rest = n - i; rest > 0)
  {
    const uint32_t word = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
    text += kAlphabet[(word >> 18) & 63];
    text += kAlphabet[(word >> 12) & 63];
    text += rest == 2 ? kAlphabet[(word >> 6) & 63] : '=';
    text += '=';
  }
}

} // namespace iplug
