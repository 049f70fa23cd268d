#pragma once

// Filling the fixed-size text fields of the interface records. Every field ends with a zero
// character; texts that do not fit are cut at a character boundary, never inside a UTF-8 sequence
// or a UTF-16 surrogate pair.

#include "platform/vst3/FTypes.h"

#include <cstddef>
#include <string>

namespace Steinberg
{
// Copies the UTF-8 text `source` (null counts as empty) into `field` and zero-fills the rest.
void CopyText(char8* field, std::size_t fieldSize, const char8* source);

// Converts the UTF-8 text in `source`, which ends at its first zero byte or after `sourceSize` bytes,
// to UTF-16 in `field`, and zero-fills the rest. Malformed sequences become U+FFFD.
void CopyTextAsUtf16(char16* field, std::size_t fieldSize, const char8* source, std::size_t sourceSize);

// Converts UTF-16 text, which ends at its first zero unit or after `size` units, to UTF-8. Unpaired
// surrogates become U+FFFD.
std::string Utf8FromUtf16(const char16* text, std::size_t size);

template <std::size_t N> void CopyText(char8 (&field)[N], const char8* source)
{
  CopyText(field, N, source);
}

template <std::size_t N, std::size_t M> void CopyTextAsUtf16(char16 (&field)[N], const char8 (&source)[M])
{
  CopyTextAsUtf16(field, N, source, M);
}
} // namespace Steinberg
