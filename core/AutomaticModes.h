#pragma once

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>
#include <optional>

// What the plug-in's automatic modes do to its own parameters, as functions of the values they read: the
// hooks call them and apply the edits they return. The idle hook's modes (automatic attack and release,
// the meter's reading) are in IdleValues.h.
namespace tarvik
{

// The makeup in dB that automatic makeup sets for a threshold and the compressors' ratio: half of what the
// curve takes off a 0 dBFS signal, ((0 - threshold) / ratio + threshold) x 0.5 in this order; 20 dB once
// that falls below -20 dB, its magnitude otherwise.
inline double AutomaticMakeupDb(double thresholdDb, double ratio)
{
  const double m = ((0.0 - thresholdDb) / ratio + thresholdDb) * 0.5;
  return m < -20.0 ? 20.0 : std::fabs(m);
}

// The output trim in dB while it is linked to the input trim: the link runs one way only.
inline double LinkedOutputTrimDb(double inputTrimDb)
{
  return -inputTrimDb;
}

// The input trim in dB that automatic gain sets: its meter's smoothed gain, without a floor.
inline double AutomaticGainTrimDb(double meterGain)
{
  return std::log(std::fabs(meterGain)) * Decibels::kGainToDb;
}

// Automatic gain-reduction control: the factor by which it moves the threshold's normalised value, 0.99 to
// lower it while the reduction held since the last restart (in whole dB, halves away from zero) is less
// than the target, 1.01 while it is more; nothing when the two are equal.
inline std::optional<double> GainReductionStep(double heldMinGain, double targetDb)
{
  const double held = std::round(std::log(std::fabs(heldMinGain)) * Decibels::kGainToDb);
  if (held == targetDb)
    return std::nullopt;
  return held > targetDb ? 0.99 : 1.01;
}

// The threshold's normalised value after such a step. A rise starts from at least one step of the
// threshold (as a share of its range), so that 1 % more can leave the bottom of the range.
inline double SteppedThreshold(double normalized, double factor, double oneStep)
{
  return (factor > 1.0 ? std::max(normalized, oneStep) : normalized) * factor;
}

} // namespace tarvik
