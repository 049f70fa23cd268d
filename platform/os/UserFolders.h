#pragma once

#include <string>

namespace tarvik::os
{

// The environment variable that moves the per-user data folder elsewhere (the test runs set it, so that
// no test touches the home folder of whoever runs it).
inline constexpr const char* kUserDataFolderVariable = "TARVIK_USER_DATA_HOME";

// Any thread. The user's data folder, the one under which each plug-in keeps its own folder: the folder
// set with OverrideUserDataFolder, else the one named by TARVIK_USER_DATA_HOME, else the XDG data home
// (the absolute $XDG_DATA_HOME, or ~/.local/share), the counterpart on this OS of the local application
// data folder on Windows and Application Support on macOS. Empty when there is no home folder.
std::string UserDataFolder();

// Any thread. Replaces the user's data folder for the rest of the process (a test's own folder); an
// empty path removes the override.
void OverrideUserDataFolder(std::string path);

} // namespace tarvik::os
