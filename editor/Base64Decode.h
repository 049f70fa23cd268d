#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik
{

// Decodes standard base64 text into buffer, from the text's first character up to the first character
// outside the alphabet ('=' padding included) or until capacity bytes are written, whichever comes
// first. Bits that do not complete a byte are dropped; the rest of the buffer is left as it is.
// Returns the number of bytes written.
std::size_t DecodeBase64(std::string_view text, uint8_t* buffer, std::ptrdiff_t capacity);

// The buffer size for the base64 text of a page message: length x 3 / 4 (integer division, written so
// that it cannot overflow). Unpadded text decodes to
// exactly this many bytes; each '=' leaves one zero byte after the decoded ones.
inline std::size_t DecodedBufferSize(std::size_t textLength)
{
  return textLength / 4 * 3 + textLength % 4 * 3 / 4;
}

} // namespace tarvik
