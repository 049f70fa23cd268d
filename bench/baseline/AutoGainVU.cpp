// Frozen copy of engine/AutoGainVU.cpp as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/AutoGainVU.h"

#include "bench/baseline/Decibels.h"
#include "bench/baseline/SampleGuard.h"

#include <algorithm>
#include <cmath>

namespace baseline
{

namespace
{
constexpr double kPeakScale = 1.566751070108135;
constexpr double kBallisticSeconds = 0.3;
constexpr double kBallisticDepth = 0.001; // -60 dB
} // namespace

double AutoGainVU::Measure(const double* const* channels, int frames) noexcept
{
  // Missing buffers read as no channels: the followers then fall as in silence.
  const int channelCount = channels != nullptr ? numChannels : 0;
  double m = 0.0;
  for (int f = 0; f < frames; ++f)
  {
    if (channelCount <= 0)
    {
      peakFollower.Step(0.0);
    }
    else
    {
      // Guarded samples (see GuardedSample): p x kPeakScale can neither overflow nor be NaN.
      double p = 0.0;
      for (int c = 0; c < channelCount; ++c)
      {
        p = std::max(p, std::fabs(GuardedSample(channels[c][f])));
      }
      peakFollower.Step(std::fabs(p * kPeakScale));
    }
    peakFollower.state = FlushedLevel(peakFollower.state);
    vuFollower.Step(std::fabs(peakFollower.state));
    vuFollower.state = FlushedLevel(vuFollower.state);
    m = std::max(m, vuFollower.state);
  }
  level = Decibels::LevelDb(m) + levelOffsetDb;
  return level;
}

void AutoGainVU::SetMeasurementRate(int rate) noexcept
{
  peakFollower.sampleRate = rate;
  vuFollower.sampleRate = rate;
  // The pole that falls by kBallisticDepth in kBallisticSeconds; a rate that is not positive stops
  // smoothing, as 0 would.
  const double pole = rate > 0 ? std::pow(kBallisticDepth, 1.0 / (kBallisticSeconds * rate)) : 0.0;
  peakFollower.attackCoef = pole;
  peakFollower.releaseCoef = pole;
  vuFollower.attackCoef = pole;
  vuFollower.releaseCoef = pole;
}

void AutoGainVU::ClearMeasurement() noexcept
{
  peakFollower.state = 0.0;
  vuFollower.state = 0.0;
}
} // namespace baseline
