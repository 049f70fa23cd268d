#include "core/TarvikX8VBusCompressor.h"
#include "editor/PluginDataFolder.h"
#include "editor/UserPresetName.h"
#include "platform/os/Files.h"

#include <string_view>

void TarvikX8VBusCompressor::ScanUserPresets()
{
  userPresetNames.clear();
  const std::string folder = PluginDataFolder();
  if (folder.empty())
    return;
  tarvik::os::EnsureUserFolder(folder);
  // In the order the system lists the entries; only the names that a load would accept.
  std::string name;
  for (const std::string& entry : tarvik::os::ListFolder(folder))
  {
    if (PresetNameOfEntry(entry, name))
      userPresetNames.push_back(name);
  }
}

void TarvikX8VBusCompressor::LoadUserPreset(std::string_view name)
{
  const std::string path = UserPresetPath(name);
  if (!path.empty())
    ReadPresetFile(path.c_str());
}

void TarvikX8VBusCompressor::SaveUserPreset(std::string_view name)
{
  const std::string path = UserPresetPath(name);
  if (path.empty())
    return;
  {
    std::lock_guard lock(fileMutex);
    WritePresetFile(path.c_str());
  }
  ScanUserPresets();
  SendUserPresetNames();
}
