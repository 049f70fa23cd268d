#include "tools/ParameterSetting.h"

#include "platform/vst3/TextFields.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Lists with more entries than this are taken as numbers: their texts would make no useful choice.
constexpr int32 kMostListedTexts = 64;

std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text)
{
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Number(double v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A number, optionally followed by the parameter's unit; the number's own text in numberText.
bool ParseNumber(const std::string& text, const std::string& unit, double& value, std::string& numberText)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE || !std::isfinite(value))
    return false;
  numberText = text.substr(0, static_cast<std::size_t>(end - text.c_str()));
  const std::string rest = Lower(Trim(end));
  return rest.empty() || (!unit.empty() && rest == Lower(unit));
}

// The normalised value the plug-in reads from text, or -1 when it reads none.
double NormalizedOfText(IEditController& controller, ParamID id, const std::string& text)
{
  String128 field{};
  CopyTextAsUtf16(field, 128, text.c_str(), text.size());
  ParamValue normalized = -1.0;
  if (controller.getParamValueByString(id, field, normalized) != kResultOk || !std::isfinite(normalized) ||
      normalized < 0.0 || normalized > 1.0)
    return -1.0;
  return normalized;
}
} // namespace

std::string Utf8Of(const String128 text)
{
  return Utf8FromUtf16(text, 128);
}

std::string ParameterText(tarvik::vst3host::Vst3Plugin& plugin, ParamID id, double normalized)
{
  String128 text{};
  if (plugin.Controller()->getParamStringByValue(id, normalized, text) != kResultOk)
    return "";
  text[127] = 0;
  return Utf8Of(text);
}

bool ResolveParameterSetting(tarvik::vst3host::Vst3Plugin& plugin, const std::string& assignment,
                             ParameterSetting& setting, std::string& error)
{
  const auto equals = assignment.find('=');
  if (equals == std::string::npos)
  {
    error = "--set takes NAME=VALUE, not \"" + assignment + "\"";
    return false;
  }
  const std::string name = Lower(Trim(assignment.substr(0, equals)));
  const std::string valueText = Trim(assignment.substr(equals + 1));
  IEditController& controller = *plugin.Controller();

  for (const ParameterInfo& info : plugin.Parameters())
  {
    const std::string title = Utf8Of(info.title);
    if (Lower(title) != name || (info.flags & ParameterInfo::kIsReadOnly) != 0)
      continue;
    setting.id = info.id;

    if (info.stepCount > 0 && info.stepCount <= kMostListedTexts)
    {
      // One of the values the plug-in shows for its steps.
      std::string texts;
      for (int32 step = 0; step <= info.stepCount; ++step)
      {
        const double normalized = static_cast<double>(step) / info.stepCount;
        const std::string text = ParameterText(plugin, info.id, normalized);
        if (Lower(Trim(text)) == Lower(valueText))
        {
          const double read = NormalizedOfText(controller, info.id, text);
          setting.normalized = read >= 0.0 ? read : normalized;
          return true;
        }
        texts += (texts.empty() ? "" : ", ") + text;
      }
      error = "\"" + valueText + "\" is not a value of " + title + " (one of: " + texts + ")";
      return false;
    }

    const std::string unit = Utf8Of(info.units);
    const double low = controller.normalizedParamToPlain(info.id, 0.0);
    const double high = controller.normalizedParamToPlain(info.id, 1.0);
    const std::string range = Number(std::min(low, high)) + " to " + Number(std::max(low, high)) +
                              (unit.empty() ? "" : " " + unit);
    double value = 0.0;
    std::string numberText;
    if (!ParseNumber(valueText, unit, value, numberText))
    {
      error = "\"" + valueText + "\" is not a number for " + title + " (" + range + ")";
      return false;
    }
    if (value < std::min(low, high) || value > std::max(low, high))
    {
      error = title + " " + valueText + " is outside its range, " + range;
      return false;
    }
    // The plug-in reads its own texts; a plug-in that reads none gets the number through its range.
    const double read = NormalizedOfText(controller, info.id, numberText);
    setting.normalized = read >= 0.0 ? read : std::clamp(controller.plainParamToNormalized(info.id, value), 0.0, 1.0);
    return true;
  }
  error = "unknown parameter \"" + Trim(assignment.substr(0, equals)) + "\" (--list shows them)";
  return false;
}
