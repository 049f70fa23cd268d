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

// A number at the start of text: its value, its own text and the rest after it, trimmed and in lower case.
bool ReadNumber(const std::string& text, double& value, std::string& numberText, std::string& rest)
{
  const std::string trimmed = Trim(text);
  if (trimmed.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(trimmed.c_str(), &end);
  if (end == trimmed.c_str() || errno == ERANGE || !std::isfinite(value))
    return false;
  numberText = trimmed.substr(0, static_cast<std::size_t>(end - trimmed.c_str()));
  rest = Lower(Trim(end));
  return true;
}

// A number, optionally followed by the parameter's unit; the number's own text in numberText.
bool ParseNumber(const std::string& text, const std::string& unit, double& value, std::string& numberText)
{
  std::string rest;
  return ReadNumber(text, value, numberText, rest) &&
         (rest.empty() || (!unit.empty() && rest == Lower(unit)));
}

// Whether the value given stands for a display text as hosts take it: the same number, with the text's
// unit, the parameter's or none ("0.1ms" and "0.1" for ".1ms", "1" for "+1VU"). A text whose number is
// followed by more than a unit ("4:1") is taken only as text.
bool SameNumber(const std::string& given, const std::string& text, const std::string& parameterUnit)
{
  double givenValue = 0.0, textValue = 0.0;
  std::string numberText, givenUnit, textUnit;
  if (!ReadNumber(given, givenValue, numberText, givenUnit) ||
      !ReadNumber(text, textValue, numberText, textUnit) || givenValue != textValue ||
      !std::all_of(textUnit.begin(), textUnit.end(),
                   [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '%'; }))
    return false;
  return givenUnit.empty() || givenUnit == textUnit ||
         (textUnit.empty() && givenUnit == Lower(parameterUnit));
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

namespace
{
// A setting's value and how the plug-in shows it, under the name --set takes for the parameter.
bool Set(tarvik::vst3host::Vst3Plugin& plugin, const ParameterInfo& info, const std::string& label,
         double normalized, ParameterSetting& setting)
{
  setting.id = info.id;
  setting.normalized = normalized;
  const std::string unit = Utf8Of(info.units);
  setting.shown = label + "=" + ParameterText(plugin, info.id, normalized) + (unit.empty() ? "" : " " + unit);
  return true;
}

// The setting for one step of a stepped parameter, through the plug-in's reading of the step's text.
bool SetStep(tarvik::vst3host::Vst3Plugin& plugin, const ParameterInfo& info, const std::string& label,
             int32 step, ParameterSetting& setting)
{
  const double normalized = static_cast<double>(step) / info.stepCount;
  const double read =
      NormalizedOfText(*plugin.Controller(), info.id, ParameterText(plugin, info.id, normalized));
  return Set(plugin, info, label, read >= 0.0 ? read : normalized, setting);
}

// Whether shown, read from numberText, is value rounded to the text's last digit (a text in another
// scale is not).
bool IsRounded(const std::string& numberText, double shown, double value)
{
  if (numberText.find_first_of("eE") != std::string::npos)
    return shown == value;
  const auto point = numberText.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(numberText.size() - point - 1);
  return std::fabs(shown - value) <= 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9);
}

// The value given for one parameter, shown in the summary under label, the name --set takes for it.
bool ResolveValue(tarvik::vst3host::Vst3Plugin& plugin, const ParameterInfo& info, const std::string& label,
                  const std::string& valueText, ParameterSetting& setting, std::string& error)
{
  IEditController& controller = *plugin.Controller();
  const std::string title = Utf8Of(info.title);
  const std::string unit = Utf8Of(info.units);

  if (info.stepCount > 0 && info.stepCount <= kMostListedTexts)
  {
    // One of the values the plug-in shows for its steps, by its text or by its number.
    std::string texts;
    std::vector<int32> sameNumber;
    for (int32 step = 0; step <= info.stepCount; ++step)
    {
      const std::string text = ParameterText(plugin, info.id, static_cast<double>(step) / info.stepCount);
      if (Lower(Trim(text)) == Lower(valueText))
        return SetStep(plugin, info, label, step, setting);
      if (SameNumber(valueText, text, unit))
        sameNumber.push_back(step);
      texts += (texts.empty() ? "" : ", ") + text;
    }
    if (sameNumber.size() == 1)
      return SetStep(plugin, info, label, sameNumber[0], setting);
    error =
        "\"" + valueText + "\" is " +
        (sameNumber.empty() ? "not a value of " + title : "the number of more than one value of " + title) +
        " (one of: " + texts + ")";
    return false;
  }

  const double low = controller.normalizedParamToPlain(info.id, 0.0);
  const double high = controller.normalizedParamToPlain(info.id, 1.0);
  const std::string range =
      Number(std::min(low, high)) + " to " + Number(std::max(low, high)) + (unit.empty() ? "" : " " + unit);
  double value = 0.0;
  std::string numberText;
  if (!ParseNumber(valueText, unit, value, numberText))
  {
    error = "\"" + valueText + "\" is not a number for " + title + " (" + range + ")";
    return false;
  }
  // An end of the range as this tool or the plug-in shows it stands for that end: shown rounded, it may
  // lie just outside the range ("0.1" for 0.1000000015).
  for (const double end : {0.0, 1.0})
  {
    const double plain = end == 0.0 ? low : high;
    double shown = 0.0;
    std::string shownText, shownUnit;
    const bool pluginShows = ReadNumber(ParameterText(plugin, info.id, end), shown, shownText, shownUnit) &&
                             (shownUnit.empty() || shownUnit == Lower(unit)) && shown == value &&
                             IsRounded(shownText, shown, plain);
    if (pluginShows || value == std::strtod(Number(plain).c_str(), nullptr))
      return Set(plugin, info, label, end, setting);
  }
  if (value < std::min(low, high) || value > std::max(low, high))
  {
    error = title + " " + valueText + " is outside its range, " + range;
    return false;
  }
  // The plug-in reads its own texts; a plug-in that reads none gets the number through its range.
  const double read = NormalizedOfText(controller, info.id, numberText);
  return Set(plugin, info, label,
             read >= 0.0 ? read : std::clamp(controller.plainParamToNormalized(info.id, value), 0.0, 1.0),
             setting);
}

// Whether name, a whole number, is id.
bool NamesId(const std::string& name, ParamID id)
{
  return !name.empty() && name.size() <= 10 &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
         std::stoull(name) == id;
}

std::string Described(const ParameterInfo& info)
{
  return std::to_string(info.id) + " (" + Utf8Of(info.title) +
         ((info.flags & ParameterInfo::kIsBypass) != 0 ? ", the host's bypass" : "") + ")";
}

// The parameters a name given to --set stands for, by their title (in any letter case) or their id; the
// ones the plug-in only reports apart, as no value can be given to them.
struct Named
{
  std::vector<const ParameterInfo*> writable;
  std::vector<const ParameterInfo*> readOnly;
};
Named ParametersNamed(tarvik::vst3host::Vst3Plugin& plugin, const std::string& given)
{
  const std::string name = Lower(given);
  Named named;
  for (const ParameterInfo& info : plugin.Parameters())
  {
    if (Lower(Utf8Of(info.title)) == name || NamesId(name, info.id))
      ((info.flags & ParameterInfo::kIsReadOnly) != 0 ? named.readOnly : named.writable).push_back(&info);
  }
  return named;
}

// The name --set takes for a parameter: its title where that, read as --set reads a name, stands for
// this parameter alone; else its id. A title fails when others carry it too (in any letter case), when it
// is another parameter's id, or when --set would end the name at its "=" or trim its spaces.
std::string SettingName(tarvik::vst3host::Vst3Plugin& plugin, const ParameterInfo& info)
{
  const std::string title = Utf8Of(info.title);
  if (!title.empty() && title.find('=') == std::string::npos && Trim(title) == title)
  {
    const Named named = ParametersNamed(plugin, title);
    if (named.writable.size() == 1 && named.writable[0] == &info)
      return title;
  }
  return std::to_string(info.id);
}
} // namespace

bool ResolveParameterSetting(tarvik::vst3host::Vst3Plugin& plugin, const std::string& assignment,
                             ParameterSetting& setting, std::string& error)
{
  const auto equals = assignment.find('=');
  if (equals == std::string::npos)
  {
    error = "--set takes NAME=VALUE, not \"" + assignment + "\"";
    return false;
  }
  const std::string given = Trim(assignment.substr(0, equals));
  const std::string valueText = Trim(assignment.substr(equals + 1));

  const Named named = ParametersNamed(plugin, given);
  if (named.writable.empty())
  {
    error = named.readOnly.empty() ? "unknown parameter \"" + given + "\" (--list shows them)"
                                   : "parameter " + Described(*named.readOnly[0]) +
                                         " is read-only: the plug-in reports it and takes no value";
    return false;
  }
  if (named.writable.size() > 1)
  {
    std::string all;
    for (const ParameterInfo* info : named.writable)
      all += (all.empty() ? "" : ", ") + Described(*info);
    error = "\"" + given + "\" names " + std::to_string(named.writable.size()) + " parameters, " + all +
            ": give one by its id, e.g. --set " + std::to_string(named.writable[0]->id) + "=" + valueText;
    return false;
  }
  const ParameterInfo& info = *named.writable[0];
  const std::string name = SettingName(plugin, info);
  setting.byId = name != Utf8Of(info.title) ? Described(info) : "";
  return ResolveValue(plugin, info, name, valueText, setting, error);
}
