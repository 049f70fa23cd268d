// Frozen copy of engine/AutoGainBase.cpp as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/AutoGainBase.h"

#include "bench/baseline/Decibels.h"

#include <algorithm>
#include <cmath>

namespace baseline
{

namespace
{
constexpr double kSmootherSeconds = 0.6;
constexpr double kMaxLearnedGainDb = 30.0;
} // namespace

void AutoGainBase::Process(double* const* channels, int frames) noexcept
{
  // exchange reads and clears the request in one step, so a RestartLearning made between the test
  // and the clear is not lost; the restart runs before Measure so this block measures from cleared
  // state.
  if (restartPending.exchange(false))
  {
    ApplyRestart();
  }
  Measure(channels, frames);
  level = GetLevel();
  const double measured = level;

  if (alwaysLearn && !nearPeakSeen)
  {
    // This is a ratio of two dB values: with peakLevel at -100 after a restart, a measured -90
    // gives 0.9 and sets the flag. The early return skips learning, smoothing and the currentGain
    // update for this block.
    const double relative = measured / peakLevel;
    if (0.8 < relative && relative < 1.2)
    {
      nearPeakSeen = true;
      return;
    }
  }

  if ((measured > peakLevel || alwaysLearn) && measured >= gateLevel)
  {
    peakLevel = measured;
    // With targetLevel 0, a measured -40 asks for +40 dB and is held to +30; a measured -10 gives
    // +10.
    targetGain = Decibels::lin(std::min(kMaxLearnedGainDb, targetLevel - measured));
  }

  // Learning has run by now; with no frames the smoother and currentGain stay as they were.
  if (frames <= 0)
  {
    return;
  }
  const double input = std::fabs(targetGain);
  if (applyGain && channels != nullptr)
  {
    for (int f = 0; f < frames; ++f)
    {
      const double g = gainSmoother.Step(input);
      for (int c = 0; c < numChannels; ++c)
      {
        channels[c][f] *= g;
      }
    }
  }
  else
  {
    // The smoother still steps once per frame, so currentGain moves at the same pace whether or
    // not the block is scaled.
    for (int f = 0; f < frames; ++f)
    {
      gainSmoother.Step(input);
    }
  }
  currentGain = gainSmoother.state;
}

void AutoGainBase::RestartLearning() noexcept
{
  restartPending = true;
}

void AutoGainBase::ApplyRestart() noexcept
{
  targetGain = 1.0;
  peakLevel = -100.0;
  currentGain = 1.0;
  gainSmoother.state = 0.0;
  ClearMeasurement();
}

void AutoGainBase::Reset() noexcept
{
  // ApplyRestart runs at once here, so a pending request would only repeat it at the next Process.
  restartPending = false;
  ApplyRestart();
  level = -120.0;
  nearPeakSeen = false;
}

void AutoGainBase::Prepare(int rate) noexcept
{
  sampleRate = rate;
  gainSmoother.sampleRate = rate;
  // A time constant of 0.6 s in samples, e.g. 28800 at 48000 Hz; with release equal to attack the
  // gain rises and falls alike.
  gainSmoother.attackCoef = EnvelopeFollower::Pole(rate * kSmootherSeconds);
  gainSmoother.releaseCoef = gainSmoother.attackCoef;
  SetMeasurementRate(rate);
  Reset();
}
} // namespace baseline
