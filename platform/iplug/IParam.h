#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace iplug
{

// A parameter as the framework keeps it. The plug-in initialises each one once through an Init*Param
// function and from then on reads and changes it only through the free functions below. The value is
// the only field that changes after initialisation; it is stored with one atomic 64-bit exchange so
// that the audio thread and the main thread may both write it without a lock (last writer wins).
class IParam
{
public:
  // Codes as the page's parameter list reports them.
  enum class Type
  {
    kNone = 0,
    kBool = 1,
    kInt = 2,
    kEnum = 3,
    kDouble = 4,
  };

  enum class Unit
  {
    kCustom,
    kDB,
    kPercentage,
  };

  struct DisplayText
  {
    double value;
    std::string text;
  };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  const std::string& Name() const { return name; }
  const std::string& Label() const { return label; }
  const std::string& Group() const { return group; }
  Type GetType() const { return type; }
  Unit GetUnit() const { return unit; }
  double Min() const { return min; }
  double Max() const { return max; }
  double Step() const { return step; }
  double Default() const { return defaultValue; }
  bool Stepped() const { return stepped; }
  bool CanAutomate() const { return canAutomate; }
  int DisplayPrecision() const { return displayPrecision; }
  const std::vector<DisplayText>& DisplayTexts() const { return displayTexts; }
  bool Initialised() const { return type != Type::kNone; }

  // The value with the step rounding and range clamp that every plain-value store applies.
  double Constrain(double value) const;

private:
  friend void InitParam(IParam&, const char*, Type, Unit, double, double, double, double, bool, const char*);
  friend void AddDisplayText(IParam&, double, const char*);
  friend double ParamValue(const IParam&);
  friend void SetParamValue(IParam&, double);
  friend void ApplyNormalized(IParam&, double);

  std::string name;
  std::string label;
  std::string group;
  Type type = Type::kNone;
  Unit unit = Unit::kCustom;
  double min = 0.0;
  double max = 1.0;
  double step = 1.0;
  double defaultValue = 0.0;
  bool stepped = false;
  bool canAutomate = true;
  int displayPrecision = 0;
  std::vector<DisplayText> displayTexts;
  std::atomic<double> value{0.0};
};

// Initialisers: each stores name, label, range, step, default, flags, unit and the linear shape,
// computes the display precision and sets the value to the constrained default.
void InitGainParam(IParam& param, const char* name, double defaultValue, double min, double max, double step);
void InitPercentageParam(IParam& param, const char* name, double defaultValue, double min, double max);
void InitListParam(IParam& param, const char* name, int defaultIndex, const std::vector<std::string>& items);
void InitSwitchParam(IParam& param, const char* name, bool defaultValue, const char* offText,
                     const char* onText);

// The building block of the initialisers, for framework code and tests.
void InitParam(IParam& param, const char* name, IParam::Type type, IParam::Unit unit, double defaultValue,
               double min, double max, double step, bool stepped, const char* label);
void AddDisplayText(IParam& param, double value, const char* text);

// The plain value: one plain 64-bit load, no lock.
double ParamValue(const IParam& param);
// Rounds to the step when stepped, clamps to the range, stores atomically. Nobody is told.
void SetParamValue(IParam& param, double value);
// The current value in the host's and the page's normalised form, within [0, 1].
double NormalizedValue(const IParam& param);
// A plain value in normalised form, as NormalizedValue treats the current value.
double ToNormalized(const IParam& param, double value);
// Sets the value from a normalised one (not clamped first: values outside [0, 1] store the range limit).
// The normalised form of the value the parameter holds (NormalizedValue) leaves that value as it is.
void ApplyNormalized(IParam& param, double normalized);
// The plain value the parameter holds after ApplyNormalized(param, normalized), without storing it.
double PlainAfterApplying(const IParam& param, double normalized);
// The plain value that a normalised value stands for (ApplyNormalized stores it unless the parameter
// holds that normalised value already).
double PlainOfNormalized(const IParam& param, double normalized);
// The text a host shows for the current value: the display text of a list or switch, else the value
// with the display precision.
std::string DisplayTextOfValue(const IParam& param, double value);

// Integer nearest to x, halves away from zero, as the step grid uses it.
double NearestStep(double x);

} // namespace iplug
