#include "core/TarvikX8VBusCompressor.h"
#include "editor/PluginDataFolder.h"
#include "editor/Preferences.h"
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
  // What a save or a preferences write left behind when it was cut short.
  std::string name;
  tarvik::os::RemoveStaleTemporaries(
      folder, [&name](std::string_view target)
      { return PresetNameOfEntry(target, name) || target == kPreferencesFileName; });
  // In the order the system lists the files; only the names that a load would accept.
  for (const std::string& entry : tarvik::os::ListFiles(folder))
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
  if (LeavesPluginFolder(name) || PluginDataFolder().empty())
    return;
  // A name that this build's file system cannot hold fails as a write of that file would: the line on
  // standard output, and the page gets the list without it.
  if (const int error = PresetNameFileError(name); error != 0)
  {
    ReportFileError(error);
  }
  else
  {
    std::lock_guard lock(fileMutex);
    WritePresetFile(UserPresetPath(name).c_str());
  }
  ScanUserPresets();
  SendUserPresetNames();
}
