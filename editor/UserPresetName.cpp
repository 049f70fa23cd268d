/*
 * Decides which user preset names map to files in the plug-in's folder, and builds their paths.
 * Both the save and the folder scan go through IsAcceptablePresetName, so a listed name is always
 * one the load accepts. PresetNameFileError tests length first, then UTF-8, then control bytes,
 * then the Windows-only rules; the folder-escape test is kept apart so a save can refuse such a
 * name silently.
 */
#include "editor/UserPresetName.h"

#include "core/Flavour.h"
#include "editor/PluginDataFolder.h"
#include "platform/os/Files.h"

#include <array>
#include <cerrno>
#include <cstdint>

namespace
{

constexpr std::string_view kPresetExtension = ".fxp";

bool IsValidUtf8(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size())
  {
    const auto lead = static_cast<uint8_t>(text[i]);
    std::size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80)
    {
      ++i;
      continue;
    }
    // The lead byte's high bits give the sequence length: 110xxxxx means two bytes, 1110xxxx three
    // and 11110xxx four. A stray continuation byte, or 0xF8 and above, is refused.
    if ((lead & 0xE0) == 0xC0)
      length = 2, codePoint = lead & 0x1Fu;
    else if ((lead & 0xF0) == 0xE0)
      length = 3, codePoint = lead & 0x0Fu;
    else if ((lead & 0xF8) == 0xF0)
      length = 4, codePoint = lead & 0x07u;
    else
      return false;
    if (i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k)
    {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    // The table is indexed by length. A two-byte form must encode at least 0x80, so the overlong
    // C0 80 is refused; surrogates and values above 0x10FFFF are refused too.
    constexpr std::array<uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

char Upper(char c)
{
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows takes these, with any extension after them, for devices rather than files.
bool IsReservedDeviceName(std::string_view name)
{
  // Only the part before the first dot counts, with trailing spaces dropped, so "con .txt" matches
  // CON.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  std::string upper;
  for (char c : base)
    upper += Upper(c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (upper == device)
      return true;
  // COM0 to COM9 and LPT0 to LPT9 count as devices, in any letter case.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

} // namespace

bool LeavesPluginFolder(std::string_view name)
{
  // Any "..", even inside a name such as "a..b", counts as leaving the folder.
  return name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos;
}

int PresetNameFileError(std::string_view name)
{
  // The length counts bytes with ".fxp" added, and it is tested before the content.
  if (name.size() + kPresetExtension.size() > tarvik::os::kMaxReplaceableNameBytes)
    return ENAMETOOLONG;
  if (!IsValidUtf8(name))
    return EINVAL;
  for (char c : name)
  {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F)
      return EINVAL;
  }
  if (tarvik::kPlatform == tarvik::Platform::kWindows)
  {
    // Windows takes ":" for a drive or a stream, drops a trailing dot or space, and opens devices.
    if (name.find(':') != std::string_view::npos || name.ends_with('.') || name.ends_with(' ') ||
        IsReservedDeviceName(name))
      return EINVAL;
  }
  return 0;
}

bool IsAcceptablePresetName(std::string_view name)
{
  return !LeavesPluginFolder(name) && PresetNameFileError(name) == 0;
}

std::string UserPresetPath(std::string_view name)
{
  if (!IsAcceptablePresetName(name))
    return {};
  std::string fileName(name);
  fileName += kPresetExtension;
  // Empty when there is no data folder, as PluginDataFile returns.
  return PluginDataFile(fileName);
}

bool PresetNameOfEntry(std::string_view entryName, std::string& presetName)
{
  if (!entryName.ends_with(kPresetExtension))
    return false;
  // Only the final ".fxp" is removed: "a.fxp.fxp" gives the name "a.fxp", which is then checked
  // like any other name.
  const std::string_view name = entryName.substr(0, entryName.size() - kPresetExtension.size());
  if (!IsAcceptablePresetName(name))
    return false;
  presetName.assign(name);
  return true;
}
