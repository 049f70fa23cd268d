#include "dsp/DspOld/CascadeLayout.h"

#include <algorithm>
#include <cmath>

namespace DspOld
{

namespace
{

// A root whose imaginary part is smaller than this is taken as real: a conjugate pair that close to the
// axis is two real roots blurred by rounding.
constexpr double kComplexThreshold = 1e-6;

bool IsComplexRoot(Complex root)
{
  return std::abs(root.imag()) >= kComplexThreshold && root.imag() != 0.0;
}

} // namespace

void AddPoleFactor(Cascade& cascade, int& placed, double c1, double c2)
{
  const int numStages = cascade.GetNumStages();
  CascadeStage* const stages = cascade.GetStages();
  if (numStages <= 0 || numStages > cascade.GetCapacity())
    return;
  const int target = numStages - placed - 1;
  if (c2 != 0.0)
  {
    // Only a layout whose pairs lack their conjugates runs out of stages here.
    if (target < 0 || target >= numStages)
      return;
    stages[target].a1 = c1;
    stages[target].a2 = c2;
    ++placed;
    return;
  }
  // Real poles collect in stage 0; once two are there they move out while a stage above 0 is free.
  CascadeStage& first = stages[0];
  first.a2 = -c1 * first.a1;
  first.a1 = first.a1 + c1;
  if (first.a2 != 0.0 && target > 0 && target < numStages)
  {
    stages[target].a1 = first.a1;
    stages[target].a2 = first.a2;
    first.a1 = 0.0;
    first.a2 = 0.0;
    ++placed;
  }
}

void AddZeroFactor(Cascade& cascade, int& placed, double q0, double q1, double q2)
{
  const int numStages = cascade.GetNumStages();
  CascadeStage* const stages = cascade.GetStages();
  if (numStages <= 0 || numStages > cascade.GetCapacity())
    return;
  const int target = numStages - placed - 1;
  if (q2 != 0.0)
  {
    if (target < 0 || target >= numStages)
      return;
    stages[target].b0 = q0;
    stages[target].b1 = q1;
    stages[target].b2 = q2;
    ++placed;
    return;
  }
  CascadeStage& first = stages[0];
  const double b0 = first.b0 * q0;
  const double b1 = first.b0 * q1 + first.b1 * q0;
  const double b2 = first.b1 * q1;
  if (b2 != 0.0 && target > 0 && target < numStages)
  {
    stages[target].b0 = b0;
    stages[target].b1 = b1;
    stages[target].b2 = b2;
    first.b0 = 1.0;
    first.b1 = 0.0;
    first.b2 = 0.0;
    ++placed;
    return;
  }
  first.b0 = b0;
  first.b1 = b1;
  first.b2 = b2;
}

void SetLayout(Cascade& cascade, const PoleZeroLayout& layout)
{
  const int poleCount = layout.poles.Used();
  const int zeroCount = layout.zeros.Used();
  const int needed = std::max((poleCount + 1) / 2, (zeroCount + 1) / 2);
  if (needed > cascade.GetCapacity())
  {
    cascade.SetNumStages(0);
    return;
  }
  cascade.SetNumStages(needed);
  CascadeStage* const stages = cascade.GetStages();
  for (int k = 0; k < needed; ++k)
  {
    CascadeStage& s = stages[k];
    s.a1 = 0.0;
    s.a2 = 0.0;
    s.b0 = 1.0;
    s.b1 = 0.0;
    s.b2 = 0.0;
  }

  // Each pair of conjugates is placed once, by its upper member.
  int placedPoles = 0;
  for (int i = 0; i < poleCount; ++i)
  {
    const Complex p = layout.poles.entries[i];
    if (!IsComplexRoot(p))
      AddPoleFactor(cascade, placedPoles, p.real(), 0.0);
    else if (p.imag() > 0.0)
      AddPoleFactor(cascade, placedPoles, 2.0 * p.real(), -(p.real() * p.real() + p.imag() * p.imag()));
  }
  // A zero q contributes z^-1 - q: the magnitude is that of 1 - q z^-1, the sign and phase are not.
  int placedZeros = 0;
  for (int i = 0; i < zeroCount; ++i)
  {
    const Complex q = layout.zeros.entries[i];
    if (!IsComplexRoot(q))
      AddZeroFactor(cascade, placedZeros, -q.real(), 1.0, 0.0);
    else if (q.imag() > 0.0)
      AddZeroFactor(cascade, placedZeros, q.real() * q.real() + q.imag() * q.imag(), -2.0 * q.real(), 1.0);
  }

  if (needed == 0)
    return;
  const double w = layout.normalW;
  const double cosW = std::cos(w);
  const double sinW = std::sin(w);
  const double cos2W = std::cos(-2.0 * w);
  const double sin2W = std::sin(-2.0 * w);
  Complex numerator = 1.0;
  Complex denominator = 1.0;
  for (int k = 0; k < needed; ++k)
  {
    const CascadeStage& s = stages[k];
    numerator *= Complex(s.b0 + s.b1 * cosW + s.b2 * cos2W, -s.b1 * sinW + s.b2 * sin2W);
    denominator *= Complex(1.0 - s.a1 * cosW - s.a2 * cos2W, s.a1 * sinW - s.a2 * sin2W);
  }
  const double magnitude = std::abs(numerator / denominator);
  // 0/0 and x/0 (and roots that were not finite) end here: scaling by them would write coefficients that
  // are not numbers, and every sample the cascade runs would turn into one.
  if (!std::isfinite(magnitude))
  {
    cascade.SetNumStages(0);
    return;
  }
  if (magnitude > 0.0)
    cascade.ScaleGain(layout.normalGain / magnitude);
}

} // namespace DspOld
