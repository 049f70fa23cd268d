#include "platform/iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug
{
namespace
{

bool IsWholeNumber(double x)
{
  return std::abs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::abs(x));
}

// Decimal places shown: the smallest m up to 5 for which step x 10^m is whole, else 6.
int PrecisionForStep(double step)
{
  double scaled = step;
  for (int m = 0; m <= 5; ++m, scaled *= 10.0)
  {
    if (IsWholeNumber(scaled))
      return m;
  }
  return 6;
}

double Clamp(const IParam& param, double value)
{
  value = std::max(param.Min(), value);
  return std::min(param.Max(), value);
}

double RoundToStep(const IParam& param, double value)
{
  return NearestStep(value / param.Step()) * param.Step();
}

} // namespace

double NearestStep(double x)
{
  return std::round(x); // std::round rounds halves away from zero
}

double IParam::Constrain(double v) const
{
  if (stepped)
    v = RoundToStep(*this, v);
  return Clamp(*this, v);
}

void InitParam(IParam& param, const char* name, IParam::Type type, IParam::Unit unit, double defaultValue,
               double min, double max, double step, bool stepped, const char* label)
{
  param.name = name;
  param.label = label;
  param.group.clear();
  param.type = type;
  param.unit = unit;
  param.min = min;
  param.step = step;
  param.max = std::max(max, min + step);
  param.stepped = stepped;
  param.canAutomate = true;
  param.displayPrecision = PrecisionForStep(step);
  param.displayTexts.clear();
  param.defaultValue = defaultValue;
  param.value.store(param.Constrain(defaultValue));
}

void AddDisplayText(IParam& param, double value, const char* text)
{
  param.displayTexts.push_back({value, text});
}

void InitGainParam(IParam& param, const char* name, double defaultValue, double min, double max, double step)
{
  InitParam(param, name, IParam::Type::kDouble, IParam::Unit::kDB, defaultValue, min, max, step, false, "dB");
}

void InitPercentageParam(IParam& param, const char* name, double defaultValue, double min, double max)
{
  InitParam(param, name, IParam::Type::kDouble, IParam::Unit::kPercentage, defaultValue, min, max, 1.0, false,
            "%");
}

void InitListParam(IParam& param, const char* name, int defaultIndex, const std::vector<std::string>& items)
{
  const double last = static_cast<double>(items.empty() ? 0 : items.size() - 1);
  InitParam(param, name, IParam::Type::kEnum, IParam::Unit::kCustom, defaultIndex, 0.0, last, 1.0, true, "");
  for (std::size_t i = 0; i < items.size(); ++i)
    AddDisplayText(param, static_cast<double>(i), items[i].c_str());
}

void InitSwitchParam(IParam& param, const char* name, bool defaultValue, const char* offText,
                     const char* onText)
{
  InitParam(param, name, IParam::Type::kBool, IParam::Unit::kCustom, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0,
            true, "");
  AddDisplayText(param, 0.0, offText);
  AddDisplayText(param, 1.0, onText);
}

double ParamValue(const IParam& param)
{
  return param.value.load(std::memory_order_relaxed);
}

void SetParamValue(IParam& param, double value)
{
  param.value.exchange(param.Constrain(value));
}

double NormalizedValue(const IParam& param)
{
  return ToNormalized(param, ParamValue(param));
}

double ToNormalized(const IParam& param, double v)
{
  if (param.Stepped())
    v = RoundToStep(param, v);
  v = Clamp(param, v);
  const double n = (v - param.Min()) / (param.Max() - param.Min());
  return std::min(1.0, std::max(0.0, n));
}

void ApplyNormalized(IParam& param, double normalized)
{
  // The normalised form of the value the parameter holds leaves it as it is: the way back to a plain
  // value need not give the same plain value to the last bit, and a host that sends back the values it
  // holds (after a restore, or those the plug-in told it) would otherwise move a parameter by a rounding.
  if (normalized == NormalizedValue(param))
    return;
  param.value.exchange(PlainOfNormalized(param, normalized));
}

double PlainAfterApplying(const IParam& param, double normalized)
{
  return normalized == NormalizedValue(param) ? ParamValue(param) : PlainOfNormalized(param, normalized);
}

double PlainOfNormalized(const IParam& param, double normalized)
{
  double v = param.Min() + normalized * (param.Max() - param.Min());
  if (param.Stepped())
  {
    v = RoundToStep(param, v);
    v = Clamp(param, v);
    v = RoundToStep(param, v);
  }
  return Clamp(param, v);
}

std::string DisplayTextOfValue(const IParam& param, double value)
{
  for (const auto& entry : param.DisplayTexts())
  {
    if (entry.value == value)
      return entry.text;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", param.DisplayPrecision(), value);
  return text;
}

} // namespace iplug
