// Frozen copy of engine/CompressorChannel.cpp as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/CompressorChannel.h"

#include "bench/baseline/CompressorKernel.h"
#include "bench/baseline/Decibels.h"
#include "bench/baseline/SampleGuard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace baseline
{

namespace
{
// std::exp(dB * k) turns a level in dB into a linear value, as SetThreshold and SetRatio use it.
constexpr double k = Decibels::k;

// The magnitude that the followers see for an input sample (see GuardedSample).
double DetectorMagnitude(double x) noexcept
{
  return std::fabs(GuardedSample(x));
}

struct RatioSetting
{
  double ratio;
  int gainExponent;
  double kneeWidthDb;
  double kneeOffsetDb; // always minus half the knee width: the knee starts at the lower knee bound
};

// Each gainExponent is the ratio times 1.2, truncated, as SetRatioValue computes it: 1.8 gives 2,
// 3.4 gives 4, 9.5 gives 11.
constexpr std::array<RatioSetting, kCompressorRatioCount> kRatios{{
    {1.8, 2, 8.0, -4.0},
    {3.4, 4, 1.4, -0.7},
    {9.5, 11, 1.6, -0.8},
}};

struct AttackSetting
{
  double attackValue;
  double autoReleaseBlend;
};

// attackValue feeds the attack formulas below; autoReleaseBlend is the main envelope's weight
// under automatic release.
constexpr std::array<AttackSetting, kCompressorAttackCount> kAttacks{{
    {0.01, 0.7},
    {0.02, 0.68},
    {0.04, 0.61},
    {0.13, 0.5},
    {0.3, 0.3},
    {1.0, 0.17},
}};

constexpr std::array<double, kCompressorAutoReleaseIndex> kReleaseValues{0.01, 0.06, 0.13, 0.4};

double AttackMsFor(double attackValue)
{
  // attackValue 0.01 gives 1.27 + 0.3854 = 1.6554 ms.
  return 127.0 * attackValue + 0.3854;
}
double SlowAttackMsFor(double attackValue)
{
  // attackValue 0.01 gives 110 + 5.576 = 115.576 ms for the slow follower.
  return 11000.0 * attackValue + 5.576;
}
double ReleaseMsFor(double releaseValue)
{
  // releaseValue 0.4 gives 225.6 + 84.6 = 310.2 ms.
  return 564.0 * releaseValue + 84.6;
}

// Seconds, not ms: these are multiplied by the rate directly, with no division by 1000.
constexpr double kAutoMainReleaseSeconds = 2.8;
constexpr double kAutoSlowReleaseSeconds = 6.2;
} // namespace

void CompressorChannel::SetThreshold(double dB) noexcept
{
  thresholdDb = dB;
  thresholdLin = std::exp(dB * k);
  gainComputer.SetThresholdNegative(dB);
  gainComputer.SetThresholdPositive(dB);
  // The same knee start that SetRatio gives, since every table offset is minus half the width, so
  // the two setters may run in either order.
  kneeStartLin = std::exp((dB - kneeWidthDb / 2.0) * k);
}

void CompressorChannel::SetRatio(int index) noexcept
{
  if (index < 0 || index >= kRatioCount)
  {
    return;
  }
  const RatioSetting& setting = kRatios[index];
  ratio = setting.ratio;
  gainExponent = setting.gainExponent;
  gainComputer.SetRatioSlope(ratio);
  kneeWidthDb = setting.kneeWidthDb;
  kneeStartLin = std::exp((thresholdDb + setting.kneeOffsetDb) * k);
  gainComputer.SetKneePositive(setting.kneeWidthDb);
  gainComputer.SetKneeNegative(setting.kneeWidthDb);
}

void CompressorChannel::SetAttack(int index) noexcept
{
  if (index < 0 || index >= kAttackCount)
  {
    return;
  }
  const AttackSetting& setting = kAttacks[index];
  attackValue = setting.attackValue;
  attackMs = AttackMsFor(attackValue);
  // The pole takes a time constant in samples: at 48000 Hz, 1.6554 ms is about 79.5 samples.
  mainFollower.attackCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * attackMs / 1000.0);
  // The blend follows the attack setting only while automatic release is on; entering automatic release
  // later keeps whatever blend was last set this way.
  if (autoRelease)
  {
    slowFollower.attackCoef =
        EnvelopeFollower::Pole(slowFollower.sampleRate * SlowAttackMsFor(attackValue) / 1000.0);
    autoReleaseBlend = setting.autoReleaseBlend;
  }
}

void CompressorChannel::SetRelease(int index) noexcept
{
  // Leaving automatic release first recomputes every pole; an index past kAutoReleaseIndex leaves
  // the channel with its old release value and automatic release off.
  UpdateTimeConstants(false);
  if (index >= 0 && index < kAutoReleaseIndex)
  {
    releaseValue = kReleaseValues[index];
    releaseMs = ReleaseMsFor(releaseValue);
    mainFollower.releaseCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * releaseMs / 1000.0);
  }
  else if (index == kAutoReleaseIndex)
  {
    UpdateTimeConstants(true);
  }
}

void CompressorChannel::UpdateTimeConstants(bool automaticRelease) noexcept
{
  autoRelease = automaticRelease;
  attackMs = AttackMsFor(attackValue);
  mainFollower.attackCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * attackMs / 1000.0);
  if (automaticRelease)
  {
    slowFollower.attackCoef =
        EnvelopeFollower::Pole(slowFollower.sampleRate * SlowAttackMsFor(attackValue) / 1000.0);
  }
  releaseMs = ReleaseMsFor(releaseValue);
  mainFollower.releaseCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * releaseMs / 1000.0);
  // Under automatic release the fixed-release pole computed just above is overwritten.
  if (automaticRelease)
  {
    mainFollower.releaseCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * kAutoMainReleaseSeconds);
    slowFollower.releaseCoef = EnvelopeFollower::Pole(slowFollower.sampleRate * kAutoSlowReleaseSeconds);
  }
}

void CompressorChannel::SetSampleRate(int rate) noexcept
{
  // Pole takes rate times time, so the followers need the new rate before the poles are
  // recomputed.
  mainFollower.sampleRate = rate;
  slowFollower.sampleRate = rate;
  UpdateTimeConstants(autoRelease);
}

void CompressorChannel::SetAttackValue(double a) noexcept
{
  attackValue = a;
  attackMs = AttackMsFor(a);
  mainFollower.attackCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * attackMs / 1000.0);
  if (autoRelease)
  {
    slowFollower.attackCoef =
        EnvelopeFollower::Pole(slowFollower.sampleRate * (11.0 * a + 0.005575999999999999));
  }
}

void CompressorChannel::SetRatioValue(double r) noexcept
{
  // The exponent is r x 1.2 truncated. A ratio of 0 or below, or so small that 1 / r overflows, would
  // make the curve's slope infinite and the gain NaN; a ratio whose exponent no int can hold is refused
  // as well. NaN fails the first test.
  if (!(r > 0.0) || !std::isfinite(1.0 / r))
  {
    return;
  }
  const double exponent = std::trunc(r * 1.2);
  // An r so large that r x 1.2 becomes infinite also fails this test.
  if (!(exponent <= std::numeric_limits<int>::max()))
  {
    return;
  }
  ratio = r;
  gainExponent = static_cast<int>(exponent);
  gainComputer.SetRatioSlope(r);
}

void CompressorChannel::SetReleaseValue(double r) noexcept
{
  releaseValue = r;
  releaseMs = ReleaseMsFor(r);
  mainFollower.releaseCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * releaseMs / 1000.0);
  if (autoRelease)
  {
    mainFollower.releaseCoef = EnvelopeFollower::Pole(kAutoMainReleaseSeconds * mainFollower.sampleRate);
    slowFollower.releaseCoef = EnvelopeFollower::Pole(kAutoSlowReleaseSeconds * slowFollower.sampleRate);
  }
}

double CompressorChannel::MinGainDb() const noexcept
{
  return Decibels::LevelDb(minGain);
}

void CompressorChannel::Reset() noexcept
{
  mainFollower.state = 0.0;
  slowFollower.state = 0.0;
  // A gain of 1 lets the first sample after Reset reach the detector unscaled.
  gain = 1.0;
  minGain = 1.0;
}

double CompressorChannel::DetectorStep(double x) noexcept
{
  const double magnitude = DetectorMagnitude(x);
  mainFollower.Step(magnitude);
  slowFollower.Step(magnitude);
  if (autoRelease)
  {
    // With blend 0.7, main 0.2 and slow 0.1 the result is 0.14 + 0.03 = 0.17.
    return autoReleaseBlend * mainFollower.state + (1.0 - autoReleaseBlend) * slowFollower.state;
  }
  return mainFollower.state;
}

void CompressorChannel::Process(double* samples, int count) noexcept
{
  if (samples == nullptr)
  {
    return;
  }
  // Kernel copies settings and state into locals for the block; Save writes the envelopes, gain
  // and smallest gain back, and without it the block's state would be lost.
  Kernel kernel(*this);
  for (int i = 0; i < count; ++i)
  {
    samples[i] = kernel.Step(samples[i]);
  }
  kernel.Save(*this);
}
} // namespace baseline
