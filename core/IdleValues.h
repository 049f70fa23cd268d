#pragma once

#include "engine/Decibels.h"

#include <cmath>
#include <limits>
#include <optional>

// What the idle hook makes of the engine's measurements: the automatic attack and release settings and
// the gain-reduction meter's reading.
namespace tarvik
{

// The attack list entry (".1ms", ".3ms", "1ms", "3ms", "10ms", "30ms") for the analyser's estimated rise
// duration in seconds. The figure is the estimate times 100 times 1000, multiplied in that order: the
// thresholds hold for the figure exactly as this rounds it.
inline int AutoAttackIndex(double riseSeconds)
{
  const double figure = riseSeconds * 100.0 * 1000.0;
  if (figure <= 0.1)
    return 0;
  if (figure <= 0.3)
    return 1;
  if (figure <= 1.0)
    return 2;
  if (figure <= 3.0)
    return 3;
  return figure <= 10.0 ? 4 : 5;
}

// The release list entry (".1s", ".3s", ".6s", "1.2s"; never "Auto") for the estimated fall duration in
// seconds. The figure is the estimate times 1000 times 1000 times 5, multiplied in that order.
inline int AutoReleaseIndex(double fallSeconds)
{
  const double figure = fallSeconds * 1000.0 * 1000.0 * 5.0;
  if (figure <= 100.0)
    return 0;
  if (figure <= 300.0)
    return 1;
  return figure <= 600.0 ? 2 : 3;
}

// The meter's reading for the smallest compressor gain of the last block: the gain reduction in dB as a
// positive number, or nothing while there is none (a gain of 1 or more). A gain that is not a finite
// number gives nothing either, so the page keeps its last reading; a gain of 0 reads as the smallest
// positive normal gain would (about 6153 dB), so the page always gets a number and never "inf".
inline std::optional<double> GainReductionReading(double blockMinGain)
{
  if (!std::isfinite(blockMinGain) || !(blockMinGain < 1.0))
    return std::nullopt;
  const double magnitude = std::fmax(std::fabs(blockMinGain), std::numeric_limits<double>::min());
  return std::fabs(Decibels::kGainToDb * std::log(magnitude));
}

} // namespace tarvik
