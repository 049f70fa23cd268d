#pragma once

#include "platform/vst3/Vst/VstTypes.h"

#include <string>

namespace tarvik::vst3host
{
class Vst3Plugin;
}

// One parameter value given as a host shows it: the parameter's title (or its id, which tells apart the
// parameters that share a title), and one of its display texts (or that text's number, with or without
// its unit: "0.1ms" or "0.1" for ".1ms") or a number within its range as shown (its unit after the number
// is allowed: "-20dB", "50%"). Resolved through the plug-in's parameter descriptions and its own text
// conversions.
struct ParameterSetting
{
  Steinberg::Vst::ParamID id = 0;
  double normalized = 0.0;
  // A form --set takes for the same value: "name=text unit" with the text the plug-in shows for the value,
  // e.g. "attack=.1ms"; the name is the parameter's title, or its id where the title would not name this
  // parameter alone, e.g. "17=on" for one of two that are titled "Bypass".
  std::string shown;
  // For a parameter shown by its id: the id with the title, e.g. "17 (Bypass)"; empty otherwise.
  std::string byId;
};

// Main thread. Resolves "NAME=VALUE" against the plug-in's parameters (names, texts and units in any
// letter case). On failure (a name that several parameters carry or a read-only parameter among them)
// returns false and leaves one line in error.
bool ResolveParameterSetting(tarvik::vst3host::Vst3Plugin& plugin, const std::string& assignment,
                             ParameterSetting& setting, std::string& error);

// The plug-in's text for a normalised value of a parameter (empty when it gives none).
std::string ParameterText(tarvik::vst3host::Vst3Plugin& plugin, Steinberg::Vst::ParamID id, double normalized);
// A fixed text field of the interface as UTF-8.
std::string Utf8Of(const Steinberg::Vst::String128 text);
