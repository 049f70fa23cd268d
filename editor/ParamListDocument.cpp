#include "editor/ParamListDocument.h"

#include "platform/iplug/IPlugText.h"

#include <cmath>

namespace tarvik
{
namespace
{

const char* TypeName(iplug::IParam::Type type)
{
  switch (type)
  {
  case iplug::IParam::Type::kBool:
    return "bool";
  case iplug::IParam::Type::kInt:
    return "int";
  case iplug::IParam::Type::kEnum:
    return "enum";
  case iplug::IParam::Type::kDouble:
    return "float";
  case iplug::IParam::Type::kNone:
    break;
  }
  return nullptr;
}

// Every parameter of this plug-in has the linear shape.
constexpr int kLinearDisplayType = 0;

std::string EntryLabel(const iplug::IParam& param)
{
  const auto& texts = param.DisplayTexts();
  if (texts.empty())
    return param.Label();
  const double index = std::trunc(iplug::ParamValue(param));
  for (const auto& entry : texts)
  {
    if (entry.value == index)
      return entry.text.empty() ? param.Label() : std::string();
  }
  return param.Label();
}

void AppendNumber(std::string& text, const char* prefix, double value)
{
  text += prefix;
  iplug::AppendFixed6(text, value);
  text += ", ";
}

// The entry built directly, for a name or label that the text form cannot carry (a quotation mark, a
// backslash, a control character or text that is not UTF-8). The numbers go through the same six
// decimals; text that is not UTF-8 is replaced when the document is dumped.
nlohmann::json EntryObject(const iplug::IParam& param, int paramIdx)
{
  const auto sixDecimals = [](double v) {
    std::string text;
    iplug::AppendFixed6(text, v);
    nlohmann::json number = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return number.is_discarded() ? nlohmann::json(v) : number;
  };
  nlohmann::json entry = {
      {"id", paramIdx},
      {"name", param.Name()},
      {"min", sixDecimals(param.Min())},
      {"max", sixDecimals(param.Max())},
      {"default", sixDecimals(param.Default())},
      {"step", sixDecimals(param.Step())},
      {"rate", "control"},
      {"displayType", kLinearDisplayType},
      {"label", EntryLabel(param)},
  };
  if (const char* type = TypeName(param.GetType()))
    entry["type"] = type;
  return entry;
}

} // namespace

void WriteParamJson(const iplug::IParam& param, std::string& text, int paramIdx)
{
  text += "{";
  text += "\"id\":" + std::to_string(paramIdx) + ", ";
  text += "\"name\":\"" + param.Name() + "\", ";
  if (const char* type = TypeName(param.GetType()))
    text += std::string("\"type\":\"") + type + "\", ";
  AppendNumber(text, "\"min\":", param.Min());
  AppendNumber(text, "\"max\":", param.Max());
  AppendNumber(text, "\"default\":", param.Default());
  AppendNumber(text, "\"step\":", param.Step());
  text += "\"rate\":\"control\",";
  text += "\"displayType\":" + std::to_string(kLinearDisplayType) + ",";
  text += "\"label\":\"" + EntryLabel(param) + "\"";
  text += "}";
}

nlohmann::json MakeParamListDocument(const iplug::IPluginBase& plugin)
{
  nlohmann::json params = nlohmann::json::array();
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    const iplug::IParam& param = *plugin.ParamAt(i);
    std::string text;
    WriteParamJson(param, text, i);
    nlohmann::json entry = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    params.push_back(entry.is_discarded() ? EntryObject(param, i) : std::move(entry));
  }
  return {{"id", "params"}, {"params", std::move(params)}};
}

} // namespace tarvik
