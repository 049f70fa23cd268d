/*
 * Tests an address for the https scheme, ignoring case, then for a character that can start a
 * host, then for refused bytes anywhere in it.
 */
#include "editor/WebAddress.h"

namespace tarvik
{

bool IsHttpsAddress(std::string_view url)
{
  constexpr std::string_view kScheme = "https://";
  // The scheme alone, with nothing after it, is refused.
  if (url.size() <= kScheme.size())
    return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
  {
    const char c = url[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kScheme[i])
      return false;
  }
  // A host must follow: "https:///x" names no host.
  const char first = url[kScheme.size()];
  if (first == '/' || first == '?' || first == '#')
    return false;
  for (const char c : url)
  {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 upward pass, so UTF-8 text in an address is kept.
    if (byte <= 0x20 || byte == 0x7F || c == '\\' || c == '"')
      return false;
  }
  return true;
}

} // namespace tarvik
