#include "platform/iplug/IPlugPaths.h"

#include "platform/os/UserFolders.h"

namespace iplug
{

std::string GetPluginDataFolder(const char* pluginName)
{
  const std::string userFolder = tarvik::os::UserDataFolder();
  if (userFolder.empty() || !pluginName || !*pluginName)
    return {};
  // The Windows builds join with "\" on Windows; on this OS only "/" separates.
  return userFolder + "/" + pluginName;
}

} // namespace iplug
