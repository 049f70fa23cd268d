#pragma once

#include <string>
#include <string_view>

// Main thread. The plug-in's folder of user presets and preferences: the framework's per-user folder
// lookup with the plug-in name. Empty when the user has no data folder.
std::string PluginDataFolder();

// The path of a file in the plug-in's folder: the folder, "/" and the name; empty without a folder.
std::string PluginDataFile(std::string_view fileName);
