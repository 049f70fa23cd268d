#pragma once

#include <string>
#include <string_view>

// Whether a user preset name could lead out of the plug-in's folder: it holds "/", "\" or "..". Such a
// name is refused with nothing done.
bool LeavesPluginFolder(std::string_view name);

// 0 when this build can save, list and load a user preset file of that name, else the error number that
// tells why not, as a failed save reports it: EINVAL for a name that is not valid UTF-8, holds a control
// character or (Windows builds only) ":", ends in a dot or a space, or is a device name such as "CON" or
// "com1.x"; ENAMETOOLONG for a name that the file system cannot hold once ".fxp" and the save's
// temporary affixes are added. The empty name is fine: it names the file ".fxp".
int PresetNameFileError(std::string_view name);

// Neither of the above: the name names a user preset file of this build.
bool IsAcceptablePresetName(std::string_view name);

// The path of the user preset file of that name: the plug-in's folder, "/", the name and ".fxp". Empty
// for a name that is not acceptable or when there is no folder.
std::string UserPresetPath(std::string_view name);

// The preset name a folder entry stands for, when it is one the load accepts: the entry's name without
// its final ".fxp" (compared byte for byte).
bool PresetNameOfEntry(std::string_view entryName, std::string& presetName);
