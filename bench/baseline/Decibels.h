#pragma once

// Frozen copy of engine/Decibels.h as the benchmarks' baseline (see bench/README.md): never edited.
#include <algorithm>
#include <cmath>

namespace baseline
{

// The decibel conversions every part of the engine shares.
namespace Decibels
{
// dB-to-gain factor: ln(10) / 20 rounded to 13 digits. The rounding moves gains by about 1e-14 relative;
// the thresholds, trims and learned gains are all computed with this same factor, so it stays one
// constant rather than the exact quotient.
inline constexpr double k = 0.1151292546497;
// Gain-to-dB factor: 20 / ln(10).
inline constexpr double kGainToDb = 8.685889638065037;
// Levels read no lower than this: -180 dB.
inline constexpr double kLevelFloor = 1e-9;

// Linear gain of x dB.
inline double lin(double dB) noexcept
{
  return std::exp(dB * k);
}

// ln(max(1e-9, |x|)) x 20 / ln(10): a reading in dB; NaN reads as the floor (std::max keeps its first
// argument when the second is NaN).
inline double LevelDb(double x) noexcept
{
  return std::log(std::max(kLevelFloor, std::fabs(x))) * kGainToDb;
}
} // namespace Decibels
} // namespace baseline
