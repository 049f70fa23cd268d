#pragma once

// Frozen copy of engine/SampleGuard.h as the benchmarks' baseline (see bench/README.md): never edited.
#include <algorithm>
#include <cmath>
#include <limits>

namespace baseline
{

// How the engine's recursive parts take input that no audio signal holds. A non-finite sample is taken as
// silence; a finite one is held within +-kLargestSample (+60 dBFS). Beyond that bound the recursions would
// carry, for seconds or for good, values that no later input can wash out (or would overflow to
// infinity); held there, one sample of any size costs exactly the recovery of one at +60 dBFS, which the
// objects' own time constants give.
inline constexpr double kLargestSample = 1000.0;

inline double GuardedSample(double x) noexcept
{
  return std::fabs(x) <= std::numeric_limits<double>::max() ? std::clamp(x, -kLargestSample, kLargestSample)
                                                            : 0.0;
}

// Smoothed levels below this are 0: far below anything that reaches a reading (levels floor at -180 dB),
// and it keeps a decaying follower from settling on subnormal numbers, which are slow to compute with.
inline constexpr double kSmallestLevel = 1e-30;

inline double FlushedLevel(double x) noexcept
{
  return std::fabs(x) < kSmallestLevel ? 0.0 : x;
}
} // namespace baseline
