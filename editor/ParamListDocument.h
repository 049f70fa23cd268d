#pragma once

#include "platform/iplug/IPlugPluginBase.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik
{

// Appends one parameter's entry of the page's parameter list as text: id, name, type (absent for a
// parameter without one), min, max, default and step with six decimals, rate, display type and label.
// The label is empty when the parameter has display texts and the one for its current value is not
// empty, else the parameter's unit label.
void WriteParamJson(const iplug::IParam& param, std::string& text, int paramIdx);

// The parameter list the page configures its controls from: {"id":"params","params":[entry...]} with one
// entry per parameter in index order, each the parsed text of WriteParamJson.
nlohmann::json MakeParamListDocument(const iplug::IPluginBase& plugin);

} // namespace tarvik
