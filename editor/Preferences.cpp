#include "editor/Preferences.h"

#include "core/TarvikX8VBusCompressor.h"
#include "editor/PluginDataFolder.h"
#include "platform/os/Files.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace
{
// Far above any preferences document; a larger file is not one.
constexpr std::size_t kMaxPreferencesBytes = 64 * 1024;

UiMode LowBits(uint64_t value)
{
  return static_cast<UiMode>(static_cast<uint32_t>(value));
}
} // namespace

UiMode ParsePreferencesDocument(std::string_view text)
{
  try
  {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, true, false);
    // Access by key as the library's non-constant operator does: null becomes an object, anything other
    // than an object is a type error.
    const nlohmann::json& dark = document["dark"];
    switch (dark.type())
    {
    case nlohmann::json::value_t::number_integer:
      return LowBits(static_cast<uint64_t>(dark.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
      return LowBits(dark.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
    {
      // Truncated toward zero; a number that no 32-bit integer holds is not a mode.
      const double value = dark.get<double>();
      return value > -2147483649.0 && value < 2147483648.0 ? static_cast<UiMode>(value) : 0;
    }
    case nlohmann::json::value_t::boolean:
      return dark.get<bool>() ? 1 : 0;
    default:
      return 0;
    }
  }
  catch (const nlohmann::json::exception&)
  {
    return 0;
  }
}

std::string PreferencesDocument(UiMode mode)
{
  return nlohmann::json{{"dark", mode}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

UiMode TarvikX8VBusCompressor::LoadPreferences()
{
  const std::string folder = PluginDataFolder();
  if (folder.empty())
    return 0;
  tarvik::os::EnsureUserFolder(folder);
  const tarvik::os::FileContent content =
      tarvik::os::ReadRegularFile(PluginDataFile(kPreferencesFileName), kMaxPreferencesBytes);
  if (!content.ok)
    return 0;
  return ParsePreferencesDocument(
      std::string_view(reinterpret_cast<const char*>(content.bytes.data()), content.bytes.size()));
}

void TarvikX8VBusCompressor::SavePreferences(UiMode uiMode)
{
  std::lock_guard lock(fileMutex);
  const std::string text = PreferencesDocument(uiMode);
  const std::string path = PluginDataFile(kPreferencesFileName);
  // Nothing is reported: a missing folder or a failed write leaves the old file as it was.
  if (!path.empty())
    tarvik::os::ReplaceFile(path, text.data(), text.size());
}
