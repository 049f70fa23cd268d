#pragma once

#include "platform/iplug/IPlugAPIBase.h"

#include <nlohmann/json.hpp>

namespace tarvik
{

// The plug-in's description for the page's About dialog, UI mode and preset list: build date,
// copyright, the UI mode as stored, the factory preset names in index order, the configured editor
// size, maker, name, host track name and version.
nlohmann::json MakePluginInfoDocument(const iplug::IPlugAPIBase& plugin, int darkMode);

// The build date as the compiler writes it: "Mmm dd yyyy", a space before a one-digit day.
const char* BuildDate();

} // namespace tarvik
