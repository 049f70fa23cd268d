#pragma once

#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/CascadeFilter.h"
#include "dsp/DspOld/CpuFeatures.h"
#include "tests/support/BlockSplits.h"
#include "tests/support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace DspOldTest
{

// Coefficients in the library's convention: denominator 1 - a1 z^-1 - a2 z^-2.
struct Coefficients
{
  double a1;
  double a2;
  double b0;
  double b1;
  double b2;
};

// The audio EQ cookbook's low shelf, written from its published form (denominator a0 + a1 z^-1 + a2 z^-2)
// in long double and brought to the library's convention at the end.
inline Coefficients CookbookLowShelf(double frequency, double gainDb, double slope)
{
  using R = long double;
  const R A = std::pow(R{10}, R(gainDb) / 40);
  const R w0 = 2 * std::numbers::pi_v<R> * R(frequency);
  const R cosW = std::cos(w0);
  const R alpha = std::sin(w0) / 2 * std::sqrt((A + 1 / A) * (1 / R(slope) - 1) + 2);
  const R twoSqrtAAlpha = 2 * std::sqrt(A) * alpha;
  const R b0 = A * ((A + 1) - (A - 1) * cosW + twoSqrtAAlpha);
  const R b1 = 2 * A * ((A - 1) - (A + 1) * cosW);
  const R b2 = A * ((A + 1) - (A - 1) * cosW - twoSqrtAAlpha);
  const R a0 = (A + 1) + (A - 1) * cosW + twoSqrtAAlpha;
  const R a1 = -2 * ((A - 1) + (A + 1) * cosW);
  const R a2 = (A + 1) + (A - 1) * cosW - twoSqrtAAlpha;
  return {double(-a1 / a0), double(-a2 / a0), double(b0 / a0), double(b1 / a0), double(b2 / a0)};
}

// Response of one section at w radians per sample, from the definition of its transfer function.
inline std::complex<double> SectionResponse(const Coefficients& c, double w)
{
  const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
  const std::complex<double> z2 = z1 * z1;
  return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1 * z1 - c.a2 * z2);
}

inline Coefficients CurrentSet(const DspOld::CascadeStage& s)
{
  return {s.a1, s.a2, s.b0, s.b1, s.b2};
}

// A cascade of any number of stages for any number of channels, with its own storage, as a design
// would build one.
template <int Stages, int Channels>
class MultiStageFilter : public DspOld::CascadeSpace<Stages>, public DspOld::CascadeFilter
{
public:
  MultiStageFilter()
  {
    numChannels = Channels;
    states = histories.data();
    numStages = Stages;
  }

  void SetStage(int k, const Coefficients& c)
  {
    DspOld::CascadeStage& s = GetStages()[k];
    s.a1 = c.a1;
    s.a2 = c.a2;
    s.b0 = c.b0;
    s.b1 = c.b1;
    s.b2 = c.b2;
  }

private:
  std::array<DspOld::CascadeHistory, Stages * Channels> histories{};
};

// Makes every runner take the two-channel vector path for the life of the object, as on a processor
// whose flags allow it.
class ScopedTwoChannelPath
{
public:
  ScopedTwoChannelPath() : saved(DspOld::cpuFeatureFlags.sse3) { DspOld::cpuFeatureFlags.sse3 = 1; }
  ~ScopedTwoChannelPath() { DspOld::cpuFeatureFlags.sse3 = saved; }
  ScopedTwoChannelPath(const ScopedTwoChannelPath&) = delete;
  ScopedTwoChannelPath& operator=(const ScopedTwoChannelPath&) = delete;

private:
  uint8_t saved;
};

} // namespace DspOldTest
