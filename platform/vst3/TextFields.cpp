/*
 * Converts texts for the fixed-size interface fields. CopyText copies UTF-8 bytes and cuts only
 * between characters. CopyTextAsUtf16 decodes UTF-8 one code point at a time through DecodeUtf8
 * and writes UTF-16 units. Utf8FromUtf16 goes the other way into a growing std::string. The two
 * fixed-field writers always zero the rest of the field, so their result is terminated whenever
 * fieldSize is at least 1.
 */
#include "platform/vst3/TextFields.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Steinberg
{
namespace
{
bool IsContinuationByte(char8 byte)
{
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (static_cast<uint8>(byte) & 0xC0u) == 0x80u;
}

// Decodes one code point starting at text[at]; returns the number of bytes it used (at least 1).
std::size_t DecodeUtf8(const char8* text, std::size_t length, std::size_t at, char32_t& codePoint)
{
  constexpr char32_t kReplacement = 0xFFFD;
  const auto lead = static_cast<uint8>(text[at]);
  if (lead < 0x80u)
  {
    codePoint = lead;
    return 1;
  }
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  // The lead byte gives the sequence length. `smallest` is the lowest code point that length may
  // encode; anything lower is an overlong form.
  if ((lead & 0xE0u) == 0xC0u)
  {
    extra = 1;
    value = lead & 0x1Fu;
    smallest = 0x80;
  }
  else if ((lead & 0xF0u) == 0xE0u)
  {
    extra = 2;
    value = lead & 0x0Fu;
    smallest = 0x800;
  }
  else if ((lead & 0xF8u) == 0xF0u)
  {
    extra = 3;
    value = lead & 0x07u;
    smallest = 0x10000;
  }
  else
  {
    // This branch takes a stray continuation byte or a byte of F8 or above. It is replaced and
    // skipped as one byte.
    codePoint = kReplacement;
    return 1;
  }
  std::size_t used = 1;
  for (; used <= extra; ++used)
  {
    // On a short or broken sequence, only the bytes read so far are consumed. The byte that broke
    // the sequence is decoded again as a new lead. For example, C3 41 yields U+FFFD and then 'A'.
    if (at + used >= length || !IsContinuationByte(text[at + used]))
    {
      codePoint = kReplacement;
      return used;
    }
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (static_cast<uint8>(text[at + used]) & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // Overlong forms, values above U+10FFFF and surrogates consume their whole sequence but yield
  // U+FFFD. For example, C0 80 decodes to 0, which is below 0x80.
  codePoint = (value < smallest || value > 0x10FFFF || surrogate) ? kReplacement : value;
  return used;
}
} // namespace

void CopyText(char8* field, std::size_t fieldSize, const char8* source)
{
  if (fieldSize == 0)
  {
    return;
  }
  std::size_t length = source ? std::strlen(source) : 0;
  // One byte is kept for the terminating zero.
  if (length > fieldSize - 1)
  {
    length = fieldSize - 1;
    // Do not leave the first bytes of a cut multi-byte character behind.
    while (length > 0 && IsContinuationByte(source[length]))
    {
      --length;
    }
  }
  if (length > 0)
  {
    std::memcpy(field, source, length);
  }
  std::fill(field + length, field + fieldSize, char8{0});
}

void CopyTextAsUtf16(char16* field, std::size_t fieldSize, const char8* source, std::size_t sourceSize)
{
  if (fieldSize == 0)
  {
    return;
  }
  std::size_t length = 0;
  while (source && length < sourceSize && source[length] != 0)
  {
    ++length;
  }
  std::size_t written = 0;
  for (std::size_t at = 0; at < length;)
  {
    char32_t codePoint = 0;
    at += DecodeUtf8(source, length, at, codePoint);
    // Code points from U+10000 upward need a surrogate pair.
    const std::size_t units = codePoint >= 0x10000 ? 2 : 1;
    // The loop stops before a character that does not fit, so a pair is never split. One unit
    // stays free for the terminating zero.
    if (written + units > fieldSize - 1)
    {
      break;
    }
    if (units == 2)
    {
      // For example, U+10437 gives offset 0x437, which becomes the high unit D801 and the low unit
      // DC37.
      const char32_t offset = codePoint - 0x10000;
      field[written++] = static_cast<char16>(0xD800 + (offset >> 10));
      field[written++] = static_cast<char16>(0xDC00 + (offset & 0x3FF));
    }
    else
    {
      field[written++] = static_cast<char16>(codePoint);
    }
  }
  std::fill(field + written, field + fieldSize, char16{0});
}

std::string Utf8FromUtf16(const char16* text, std::size_t size)
{
  std::string out;
  for (std::size_t i = 0; i < size && text[i] != 0; ++i)
  {
    char32_t c = text[i];
    // A high surrogate joins the next unit only if that unit is a low surrogate inside `size`. For
    // example, D801 DC37 gives 0x10000 + (1 << 10) + 0x37 = 0x10437.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
    {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    else if (c >= 0xD800 && c <= 0xDFFF)
    {
      c = 0xFFFD;
    }
    if (c < 0x80)
    {
      out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
} // namespace Steinberg
