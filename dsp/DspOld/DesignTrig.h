#pragma once

#include "dsp/DspOld/FastMath.h"

#include <cmath>
#include <numbers>

namespace DspOld
{

// Sine and cosine of the angle w0 = 2 pi frequency that every biquad design starts from.
struct DesignTrig
{
  double sn;
  double cs;

  static DesignTrig Exact(double frequency)
  {
    const double w0 = 2.0 * std::numbers::pi * frequency;
    return {std::sin(w0), std::cos(w0)};
  }

  static DesignTrig Fast(double frequency)
  {
    const double w0 = 2.0 * std::numbers::pi * frequency;
    return {FastSin(w0), FastCos(w0)};
  }
};

} // namespace DspOld
