#include "engine/AutoGainBase.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSmootherSeconds = 0.6;
constexpr double kMaxLearnedGainDb = 30.0;

// frames steps of the smoother from state towards the constant input, handing each frame's gain to
// perFrame; returns the last. Each step is EnvelopeFollower::Step, (1 - c) x input + c x state with the
// pole c chosen by comparing input and state; Prepare gives the smoother one pole for both, so nothing is
// compared, and the product (1 - c) x input, the same in every step, is taken once.
template <typename PerFrame>
double Smooth(double pole, double state, double input, int frames, PerFrame perFrame) noexcept
{
  const double drive = (1.0 - pole) * input;
  for (int f = 0; f < frames; ++f)
  {
    state = drive + pole * state;
    perFrame(f, state);
  }
  return state;
}
} // namespace

void AutoGainBase::Process(double* const* channels, int frames) noexcept
{
  if (restartPending.exchange(false))
  {
    ApplyRestart(restartGain);
  }
  Measure(channels, frames);
  level = GetLevel();
  const double measured = level;

  if (alwaysLearn && !nearPeakSeen)
  {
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
    targetGain = Decibels::lin(std::min(kMaxLearnedGainDb, targetLevel - measured));
  }

  if (frames <= 0)
  {
    return;
  }
  const double input = std::fabs(targetGain);
  double gain = gainSmoother.state;
  if (applyGain && channels != nullptr)
  {
    gain = Smooth(gainSmoother.attackCoef, gain, input, frames,
                  [&](int f, double g)
                  {
                    for (int c = 0; c < numChannels; ++c)
                    {
                      channels[c][f] *= g;
                    }
                  });
  }
  else
  {
    gain = Smooth(gainSmoother.attackCoef, gain, input, frames, [](int, double) {});
  }
  gainSmoother.state = gain;
  currentGain = gain;
}

void AutoGainBase::RestartLearning(double heardGain) noexcept
{
  restartGain = heardGain;
  restartPending = true;
}

void AutoGainBase::ApplyRestart(double heardGain) noexcept
{
  targetGain = 1.0;
  peakLevel = -100.0;
  currentGain = heardGain;
  gainSmoother.state = heardGain;
  ClearMeasurement();
}

void AutoGainBase::Reset(double heardGain) noexcept
{
  restartPending = false;
  ApplyRestart(heardGain);
  level = -120.0;
  nearPeakSeen = false;
}

void AutoGainBase::Prepare(int rate, double heardGain) noexcept
{
  sampleRate = rate;
  gainSmoother.sampleRate = rate;
  gainSmoother.attackCoef = EnvelopeFollower::Pole(rate * kSmootherSeconds);
  gainSmoother.releaseCoef = gainSmoother.attackCoef; // Process relies on the two being one
  SetMeasurementRate(rate);
  Reset(heardGain);
}
