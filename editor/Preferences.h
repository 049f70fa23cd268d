#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The editor's colour scheme, remembered across plug-in objects. The plug-in never checks the range:
// only the page interprets the value.
using UiMode = int32_t;
inline constexpr UiMode kUiModeAuto = 0;
inline constexpr UiMode kUiModeLight = 1;
inline constexpr UiMode kUiModeDark = 2;

inline constexpr const char* kPreferencesFileName = "preferences.json";

// The UI mode a preferences document holds: the member "dark" of a strict JSON object (or of null),
// as an integer (low 32 bits), a number truncated toward zero, or a boolean; 0 for anything else.
UiMode ParsePreferencesDocument(std::string_view text);

// The compact document: {"dark":<mode>}, nothing else.
std::string PreferencesDocument(UiMode mode);
