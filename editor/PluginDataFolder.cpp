/*
 * Builds paths in the plug-in's per-user data folder. With no folder, the result is an empty path
 * rather than one starting at "/".
 */
#include "editor/PluginDataFolder.h"

#include "core/PluginConfig.h"
#include "platform/iplug/IPlugPaths.h"

std::string PluginDataFolder()
{
  return iplug::GetPluginDataFolder(tarvik::kPluginName);
}

std::string PluginDataFile(std::string_view fileName)
{
  std::string folder = PluginDataFolder();
  if (folder.empty())
    return folder;
  folder += '/';
  folder += fileName;
  return folder;
}
