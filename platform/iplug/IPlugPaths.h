#pragma once

#include <string>

namespace iplug
{

// Any thread. The plug-in's own folder inside the user's data folder: the per-user folder of the build
// (Windows: local application data; macOS: Application Support; on this OS both are the user's data
// folder of platform/os), "/" and the plug-in name. It neither checks nor creates the folder. Empty when
// the user has no data folder.
std::string GetPluginDataFolder(const char* pluginName);

} // namespace iplug
