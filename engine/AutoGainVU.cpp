#include "engine/AutoGainVU.h"

#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPeakScale = 1.566751070108135;
constexpr double kBallisticSeconds = 0.3;
constexpr double kBallisticDepth = 0.001; // -60 dB

// Both followers over the block, their states in registers; returns the block's highest VU value. Each
// step is EnvelopeFollower::Step, (1 - c) x input + c x state with the pole c chosen by comparing input and
// state; SetMeasurementRate gives both followers one pole for rising and falling input, so there is nothing
// to choose, and the comparison, which noise makes impossible to predict, stays out of the chain.
double FollowBlock(const double* const* channels, int channelCount, int frames, double peakPole,
                   double vuPole, double& peak, double& vu) noexcept
{
  const double peakRest = 1.0 - peakPole;
  const double vuRest = 1.0 - vuPole;
  double m = 0.0;
  for (int f = 0; f < frames; ++f)
  {
    // Guarded samples (see GuardedSample): p x kPeakScale can neither overflow nor be NaN.
    double p = 0.0;
    for (int c = 0; c < channelCount; ++c)
    {
      p = std::max(p, std::fabs(GuardedSample(channels[c][f])));
    }
    peak = FlushedLevel(peakRest * std::fabs(p * kPeakScale) + peakPole * peak);
    vu = FlushedLevel(vuRest * std::fabs(peak) + vuPole * vu);
    m = std::max(m, vu);
  }
  return m;
}
} // namespace

double AutoGainVU::Measure(const double* const* channels, int frames) noexcept
{
  // Missing buffers read as no channels: the followers then fall as in silence (a peak of 0).
  const int channelCount = channels != nullptr ? numChannels : 0;
  double peak = peakFollower.state;
  double vu = vuFollower.state;
  const double m =
      FollowBlock(channels, channelCount, frames, peakFollower.attackCoef, vuFollower.attackCoef, peak, vu);
  peakFollower.state = peak;
  vuFollower.state = vu;
  level = Decibels::LevelDb(m) + levelOffsetDb;
  return level;
}

void AutoGainVU::SetMeasurementRate(int rate) noexcept
{
  peakFollower.sampleRate = rate;
  vuFollower.sampleRate = rate;
  // The pole that falls by kBallisticDepth in kBallisticSeconds; a rate that is not positive stops
  // smoothing, as 0 would. Rising and falling input take the same pole (Measure relies on it).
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
