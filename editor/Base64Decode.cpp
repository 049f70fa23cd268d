/*
 * Decodes base64 by shifting each character's six bits into an accumulator and writing a byte
 * whenever eight or more bits are pending, stopping at the first character outside the alphabet or
 * at capacity.
 */
#include "editor/Base64Decode.h"

namespace tarvik
{
namespace
{

// The six-bit value of a base64 character, or -1 outside the alphabet.
int SextetOf(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

} // namespace

std::size_t DecodeBase64(std::string_view text, uint8_t* buffer, std::ptrdiff_t capacity)
{
  if (capacity <= 0)
    return 0;
  const auto limit = static_cast<std::size_t>(capacity);
  std::size_t written = 0;
  uint32_t accumulator = 0;
  int pendingBits = 0;
  for (char c : text)
  {
    const int sextet = SextetOf(c);
    if (sextet < 0)
      break;
    // Pending bits never exceed 12, so the 24-bit mask only bounds growth; for example "TQ" gives
    // 19 << 6 | 16 = 1232, and 1232 >> 4 = 77.
    accumulator = (accumulator << 6 | static_cast<uint32_t>(sextet)) & 0xFFFFFF;
    pendingBits += 6;
    if (pendingBits >= 8)
    {
      pendingBits -= 8;
      buffer[written++] = static_cast<uint8_t>(accumulator >> pendingBits);
      if (written == limit)
        break;
    }
  }
  return written;
}

} // namespace tarvik
