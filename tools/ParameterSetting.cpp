#include "tools/ParameterSetting.h"

#include "core/TarvikX8VBusCompressor.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{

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

// A number, optionally followed by the parameter's label.
bool ParseNumber(const std::string& text, const std::string& label, double& value)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE || !std::isfinite(value))
    return false;
  const std::string rest = Lower(Trim(end));
  return rest.empty() || (!label.empty() && rest == Lower(label));
}

} // namespace

bool ResolveParameterSetting(const TarvikX8VBusCompressor& plugin, const std::string& assignment,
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

  for (int i = 0; i < plugin.NParams(); ++i)
  {
    const iplug::IParam& param = *plugin.ParamAt(i);
    if (Lower(param.Name()) != name)
      continue;
    setting.paramIdx = i;

    if (!param.DisplayTexts().empty())
    {
      std::string texts;
      for (const auto& entry : param.DisplayTexts())
      {
        if (Lower(entry.text) == Lower(valueText))
        {
          setting.plainValue = entry.value;
          return true;
        }
        texts += (texts.empty() ? "" : ", ") + entry.text;
      }
      error = "\"" + valueText + "\" is not a value of " + param.Name() + " (one of: " + texts + ")";
      return false;
    }

    const std::string range =
        Number(param.Min()) + " to " + Number(param.Max()) + (param.Label().empty() ? "" : " " + param.Label());
    double value = 0.0;
    if (!ParseNumber(valueText, param.Label(), value))
    {
      error = "\"" + valueText + "\" is not a number for " + param.Name() + " (" + range + ")";
      return false;
    }
    if (value < param.Min() || value > param.Max())
    {
      error = param.Name() + " " + valueText + " is outside its range, " + range;
      return false;
    }
    setting.plainValue = value;
    return true;
  }
  error = "unknown parameter \"" + Trim(assignment.substr(0, equals)) + "\" (--list shows them)";
  return false;
}
