/*
 * Builds the JSON object that describes the plug-in to the page. Its members come from the
 * plug-in's configuration, its factory presets, its track name and the UI mode passed in.
 */
#include "editor/PluginInfoDocument.h"

#include "core/PluginConfig.h"

namespace tarvik
{
namespace
{
constexpr const char* kCopyright = "Copyright 2026 Tarvik";
}

const char* BuildDate()
{
  return __DATE__;
}

nlohmann::json MakePluginInfoDocument(const iplug::IPlugAPIBase& plugin, int darkMode)
{
  nlohmann::json factoryPresets = nlohmann::json::array();
  // The names are appended in index order, so position i of the array holds the name of preset i.
  for (int i = 0; i < plugin.NPresets(); ++i)
    factoryPresets.push_back(plugin.PresetAt(i)->name);

  const iplug::Config& config = plugin.GetConfig();
  return {
      {"buildDate", BuildDate()},
      {"copyright", kCopyright},
      {"dark", darkMode},
      {"factoryPresets", std::move(factoryPresets)},
      {"height", config.plugHeight},
      {"manufacturer", config.mfrName},
      {"name", config.pluginName},
      {"trackname", plugin.TrackName()},
      {"version", kVersionText},
      {"width", config.plugWidth},
  };
}

} // namespace tarvik
