#pragma once

#include <cstddef>
#include <string>

namespace iplug
{

// Appends value as "%f" writes it in the "C" locale: six digits after a '.' decimal point, rounded in
// the last place. Never follows the process locale (a host may run under a decimal-comma locale, and
// the page reads '.').
void AppendFixed6(std::string& text, double value);

// The size of the buffer that holds the base64 text of n bytes and its terminating zero:
// (n + 2) / 3 * 4 + 1.
std::size_t Base64BufferSize(std::size_t n);

// Appends the standard base64 text (alphabet A-Z a-z 0-9 + /, '=' padding, no line breaks) of n bytes.
void AppendBase64(std::string& text, const void* data, std::size_t n);

} // namespace iplug
