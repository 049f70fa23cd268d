#include "engine/AnalogStageValveTable.h"

#include <cmath>
#include <memory>

namespace
{

// A curve is pinned by its value at the low end, the middle and the high end of its range; between them
// the plate voltage falls exponentially towards a saturation voltage chosen so that the curve passes
// through all three. Such a curve falls monotonically and ever more gently as the input rises.
struct Anchors
{
  float atLow;
  float atMiddle;
  float atHigh;
  float cornerHz;
};

// The first valve of each group of curves as measured.
constexpr Anchors kSmallSignalValve{338.496826171875f, 133.59596252441406f, 106.65428924560547f,
                                    16264.86328125f};
constexpr Anchors kSmallSignalValveLoaded{338.496826171875f, 142.27621459960938f, 118.52923583984375f,
                                          4424.04296875f};
constexpr Anchors kPowerValve{380.27667236328125f, 150.06304931640625f, 146.0067901611328f, 19834.86328125f};

// The second record of a pair is the first one into a heavier load: its fall is shortened as the measured
// pair's is, and its corner lowered by the same ratio.
Anchors Loaded(const Anchors& a)
{
  const double middleShare = (double(kSmallSignalValve.atLow) - kSmallSignalValveLoaded.atMiddle) /
                             (double(kSmallSignalValve.atLow) - kSmallSignalValve.atMiddle);
  const double highShare = (double(kSmallSignalValve.atLow) - kSmallSignalValveLoaded.atHigh) /
                           (double(kSmallSignalValve.atLow) - kSmallSignalValve.atHigh);
  const double cornerRatio = double(kSmallSignalValve.cornerHz) / kSmallSignalValveLoaded.cornerHz;
  return {a.atLow, float(a.atLow - (a.atLow - double(a.atMiddle)) * middleShare),
          float(a.atLow - (a.atLow - double(a.atHigh)) * highShare), float(a.cornerHz / cornerRatio)};
}

// The other valves of a group run from lower supplies: the same curve, scaled.
Anchors Scaled(const Anchors& a, double supply)
{
  return {float(a.atLow * supply), float(a.atMiddle * supply), float(a.atHigh * supply), a.cornerHz};
}

constexpr double kSupplies[] = {1.0, 0.94, 0.88, 0.82, 0.76, 0.70};

void Fill(AnalogValveRecord& r, float low, float high, float stepsPerUnit, const Anchors& a)
{
  r.low = low;
  r.high = high;
  r.stepsPerUnit = stepsPerUnit;
  r.count = AnalogValveRecord::kCount;
  r.cornerHz = a.cornerHz;

  const double d0 = a.atLow;
  const double d1 = a.atMiddle;
  const double d2 = a.atHigh;
  const double saturation = (d0 * d2 - d1 * d1) / (d0 + d2 - 2.0 * d1);
  const double logRatio = std::log((d1 - saturation) / (d0 - saturation));
  const int last = AnalogValveRecord::kCount - 1;
  for (int i = 0; i <= last; ++i)
  {
    // Reaches the middle anchor at i = last / 2 and the high one at i = last.
    const double decay = std::exp(logRatio * (2.0 * i / last));
    r.data[i] = float(saturation + (d0 - saturation) * decay);
  }
}

std::unique_ptr<AnalogValveTable> Build()
{
  auto table = std::make_unique<AnalogValveTable>();
  for (int pair = 0; pair < AnalogValveTable::kRecords / 4; ++pair)
  {
    const double supply = kSupplies[pair];
    const Anchors small = Scaled(kSmallSignalValve, supply);
    const Anchors smallLoaded = pair == 0 ? kSmallSignalValveLoaded : Loaded(small);
    const Anchors power = Scaled(kPowerValve, supply);
    // Records 0-11: small-signal valves over -5 ... 5 V; records 12-23: power valves over -42 ... 42 V.
    Fill(table->records[2 * pair], -5.0f, 5.0f, 200.0f, small);
    Fill(table->records[2 * pair + 1], -5.0f, 5.0f, 200.0f, smallLoaded);
    Fill(table->records[12 + 2 * pair], -42.0f, 42.0f, 23.809499740600586f, power);
    Fill(table->records[12 + 2 * pair + 1], -42.0f, 42.0f, 23.809499740600586f, Loaded(power));
  }
  for (int r = 0; r < AnalogValveTable::kRecords; ++r)
    table->index[r] = &table->records[r];
  return table;
}

} // namespace

double AnalogValveRecord::Lookup(double v) const
{
  const double p = (v - low) * stepsPerUnit;
  // Compared before the conversion to an integer, so that a NaN or a huge input lands on an end.
  if (!(p > -1.0))
    return data[0];
  if (p >= count - 1)
    return data[count - 1];
  const int i = static_cast<int>(p);
  const double frac = p - i;
  return (1.0 - frac) * data[i] + frac * data[i + 1];
}

const AnalogValveTable& GetAnalogValveTable()
{
  static const std::unique_ptr<AnalogValveTable> table = Build();
  return *table;
}
