/*
 * Implements the win32 calls by logging each one to the installed System and answering from that
 * System's fields, with fixed failure results while none is installed. It also supplies strict
 * UTF-8 and UTF-16 converters that return nullopt on malformed input instead of substituting
 * characters. The converters need no System.
 */
#include "platform/win32/Win32.h"

#include <algorithm>
#include <cstdint>

namespace win32
{
namespace
{

System* installed = nullptr;

std::string StringArgument(const char16_t* text)
{
  // Null strings log as "-" and text that cannot be converted as "?", so every argument keeps a
  // place in the space-separated record.
  if (!text)
    return "-";
  return WideCharToMultiByte(text).value_or("?");
}

} // namespace

void InstallSystem(System* system)
{
  installed = system;
}

int PostMessageA(HWND window, unsigned message, WPARAM wParam, LPARAM lParam)
{
  // With no system installed, nothing is logged and 0 (failure) is returned.
  if (!installed)
    return 0;
  installed->log.Record("PostMessageA", tarvik::platform::HandleText(window) + " " + std::to_string(message) +
                                            " " + std::to_string(wParam) + " " + std::to_string(lParam));
  return 1;
}

HINSTANCE_RESULT ShellExecuteW(HWND window, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                               const char16_t* directory, int showCommand)
{
  if (!installed)
    return SE_ERR_FNF;
  installed->log.Record("ShellExecuteW", tarvik::platform::HandleText(window) + " " + StringArgument(verb) +
                                             " " + StringArgument(file) + " " + StringArgument(parameters) +
                                             " " + StringArgument(directory) + " " +
                                             std::to_string(showCommand));
  return installed->shellExecuteResult;
}

int InternetGetConnectedState(uint32_t* flags, uint32_t)
{
  // Flags are cleared first, so the caller sees 0 even when no system is installed or it reports
  // disconnected.
  if (flags)
    *flags = 0;
  if (!installed)
    return 0;
  installed->log.Record("InternetGetConnectedState");
  if (installed->connected && flags)
    *flags = 0x02; // connected through a local network
  return installed->connected ? 1 : 0;
}

HRESULT SHGetFolderPathW(HWND, int csidl, void*, uint32_t, char16_t* path)
{
  if (!installed || !path)
    return E_FAIL;
  installed->log.Record("SHGetFolderPathW", std::to_string(csidl));
  // Only CSIDL_APPDATA and CSIDL_LOCAL_APPDATA are answered; any other folder id fails after being
  // logged.
  const std::u16string* folder = csidl == CSIDL_APPDATA         ? &installed->roamingAppDataFolder
                                 : csidl == CSIDL_LOCAL_APPDATA ? &installed->localAppDataFolder
                                                                : nullptr;
  // The path buffer is assumed to hold MAX_PATH units, and the terminator needs one of them, so a
  // folder of MAX_PATH units or more fails, as does an empty one.
  if (!folder || folder->empty() || folder->size() >= static_cast<std::size_t>(MAX_PATH))
    return E_FAIL;
  std::copy(folder->begin(), folder->end(), path);
  path[folder->size()] = u'\0';
  return S_OK;
}

std::optional<std::u16string> MultiByteToWideChar(std::string_view utf8)
{
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 input has bytes, so this reserve is enough.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size())
  {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(utf8[k]); };
    const uint8_t lead = byte(i);
    char32_t code = 0;
    std::size_t length = 0;
    char32_t minimum = 0;
    // The lead byte fixes the sequence length and the smallest value that length may encode; stray
    // continuation bytes (0x80 to 0xBF) and bytes from 0xF8 upwards match no branch and fail.
    if (lead < 0x80)
      code = lead, length = 1;
    else if ((lead & 0xE0) == 0xC0)
      code = lead & 0x1Fu, length = 2, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
      code = lead & 0x0Fu, length = 3, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
      code = lead & 0x07u, length = 4, minimum = 0x10000;
    else
      return std::nullopt;
    if (i + length > utf8.size())
      return std::nullopt;
    for (std::size_t k = 1; k < length; ++k)
    {
      if ((byte(i + k) & 0xC0) != 0x80)
        return std::nullopt;
      // Each continuation byte adds six bits; for example C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
      code = code << 6 | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return std::nullopt;
    // Code points past the BMP become a surrogate pair; U+1F600 becomes 0xF600, then 0xD800 + 0x3D
    // and 0xDC00 + 0x200, that is D83D DE00.
    if (code >= 0x10000)
    {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
    else
      out.push_back(static_cast<char16_t>(code));
    i += length;
  }
  return out;
}

std::optional<std::string> WideCharToMultiByte(std::u16string_view utf16)
{
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i)
  {
    char32_t code = utf16[i];
    if (code >= 0xD800 && code <= 0xDBFF)
    {
      // A high surrogate must be followed by a low one; an unpaired high or a lone low surrogate
      // makes the whole conversion fail.
      if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
        return std::nullopt;
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    else if (code >= 0xDC00 && code <= 0xDFFF)
      return std::nullopt;
    if (code < 0x80)
      out.push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
      // Three-byte form; for example U+20AC encodes as E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
      out.push_back(static_cast<char>(0xF0 | code >> 18));
      out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

} // namespace win32
