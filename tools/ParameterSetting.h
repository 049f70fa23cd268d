#pragma once

#include <string>

class TarvikX8VBusCompressor;

// One parameter value given as a host shows it: the parameter's name, and a display text or a number
// within the range (a unit after the number is allowed: "-20dB", "50%").
struct ParameterSetting
{
  int paramIdx = -1;
  double plainValue = 0.0;
};

// Resolves "NAME=VALUE" against the plug-in's parameters (names and texts in any letter case). On
// failure returns false and leaves one line in error.
bool ResolveParameterSetting(const TarvikX8VBusCompressor& plugin, const std::string& assignment,
                             ParameterSetting& setting, std::string& error);
