/*
 * Computes the cookbook low-shelf stage from frequency, gain and slope and writes it through
 * SetFirstStage.
 */
#include "dsp/DspOld/BiquadLs.h"

#include <cmath>
#include <numbers>

namespace DspOld
{

void BiquadLs::Setup(double frequency, double gainDb, double slope)
{
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w = 2.0 * std::numbers::pi * frequency;
  const double cs = std::cos(w);
  const double sn = std::sin(w);
  // A slope of 1 makes the root sqrt(2).
  const double alpha = sn / 2.0 * std::sqrt((1.0 / slope - 1.0) * (A + 1.0 / A) + 2.0);
  const double beta = 2.0 * std::sqrt(A) * alpha;

  // With gainDb 0, A = 1, b0 = 1, b1 = -a1 and b2 = -a2: the numerator equals the denominator, a
  // wire.
  const double a0 = (A + 1.0) + (A - 1.0) * cs + beta;
  const double a1 = 2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0;
  const double a2 = (beta - ((A - 1.0) * cs + (A + 1.0))) / a0;
  const double b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta) / a0;
  const double b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0;
  const double b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
  SetFirstStage(a1, a2, b0, b1, b2);
}

} // namespace DspOld
