#pragma once

#include "core/ControlTags.h"

// Tags of the tagged messages between the page and the plug-in.

// Plug-in to page.
inline constexpr int kMsgTagParamList = -1;
inline constexpr int kMsgTagPluginInfo = -2;
inline constexpr int kMsgTagUserPresets = 200;

// Page to plug-in.
inline constexpr int kMsgTagFactoryPreset = 100;
inline constexpr int kMsgTagLoadUserPreset = 101;
inline constexpr int kMsgTagSaveUserPreset = 102;
inline constexpr int kMsgTagPreferences = 999;
inline constexpr int kMsgTagResize = -99;
