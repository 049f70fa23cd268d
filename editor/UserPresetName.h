#pragma once

#include <string>
#include <string_view>

// Whether a user preset name may name a file in the plug-in's folder on every build: valid UTF-8, and
// nothing that could leave the folder or name a device anywhere (no "/", "\", ":" or control character,
// no "..", no trailing dot or space, no reserved Windows device name such as "CON" or "com1.x"). The
// empty name is allowed: it names the file ".fxp".
bool IsAcceptablePresetName(std::string_view name);

// The path of the user preset file of that name: the plug-in's folder, "/", the name and ".fxp". Empty
// for a name that is not acceptable or when there is no folder.
std::string UserPresetPath(std::string_view name);

// The preset name a folder entry stands for, when it is one the load accepts: the entry's name without
// its final ".fxp" (compared byte for byte).
bool PresetNameOfEntry(std::string_view entryName, std::string& presetName);
