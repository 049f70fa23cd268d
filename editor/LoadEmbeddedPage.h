#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvik
{

// Any thread. The page decoded from its base64 text into a zero-filled buffer sized from the text's
// length (length x 3 / 4), one byte larger when the text has no padding: the page's bytes are always
// followed by at least one zero byte, so the buffer reads as one zero-terminated text.
std::vector<uint8_t> DecodeEmbeddedPage(std::string_view base64);

} // namespace tarvik
