#include "engine/CompressorChannel.h"

#include "engine/CompressorKernel.h"
#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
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
  return 127.0 * attackValue + 0.3854;
}
double SlowAttackMsFor(double attackValue)
{
  return 11000.0 * attackValue + 5.576;
}
double ReleaseMsFor(double releaseValue)
{
  return 564.0 * releaseValue + 84.6;
}

constexpr double kAutoMainReleaseSeconds = 2.8;
constexpr double kAutoSlowReleaseSeconds = 6.2;
} // namespace

double CompressorChannel::TableRatio(int index) noexcept
{
  return index >= 0 && index < kRatioCount ? kRatios[static_cast<std::size_t>(index)].ratio : kUnsetRatio;
}

void CompressorChannel::SetThreshold(double dB) noexcept
{
  gainComputer.SetThresholdNegative(dB);
  gainComputer.SetThresholdPositive(dB);
  Derive();
}

void CompressorChannel::SetRatio(int index) noexcept
{
  if (index < 0 || index >= kRatioCount)
  {
    return;
  }
  const RatioSetting& setting = kRatios[static_cast<std::size_t>(index)];
  gainExponent = setting.gainExponent;
  gainComputer.SetRatioSlope(setting.ratio);
  kneeWidthDb = setting.kneeWidthDb;
  gainComputer.SetKneePositive(setting.kneeWidthDb);
  gainComputer.SetKneeNegative(setting.kneeWidthDb);
  Derive();
}

void CompressorChannel::SetAttack(int index) noexcept
{
  if (index < 0 || index >= kAttackCount)
  {
    return;
  }
  const AttackSetting& setting = kAttacks[static_cast<std::size_t>(index)];
  attackValue = setting.attackValue;
  // The blend follows the attack setting only while automatic release is on; entering automatic release
  // later keeps whatever blend was last set this way.
  if (autoRelease)
  {
    autoReleaseBlend = setting.autoReleaseBlend;
  }
  Derive();
}

void CompressorChannel::SetRelease(int index) noexcept
{
  autoRelease = index == kAutoReleaseIndex;
  if (index >= 0 && index < kAutoReleaseIndex)
  {
    releaseValue = kReleaseValues[static_cast<std::size_t>(index)];
  }
  Derive();
}

void CompressorChannel::UpdateTimeConstants(bool automaticRelease) noexcept
{
  autoRelease = automaticRelease;
  Derive();
}

void CompressorChannel::SetSampleRate(int rate) noexcept
{
  mainFollower.sampleRate = rate;
  slowFollower.sampleRate = rate;
  Derive();
}

void CompressorChannel::SetAttackValue(double a) noexcept
{
  attackValue = a;
  Derive();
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
  if (!(exponent <= std::numeric_limits<int>::max()))
  {
    return;
  }
  gainExponent = static_cast<int>(exponent);
  gainComputer.SetRatioSlope(r);
  Derive();
}

void CompressorChannel::SetReleaseValue(double r) noexcept
{
  releaseValue = r;
  Derive();
}

void CompressorChannel::Derive() noexcept
{
  const double thresholdDb = gainComputer.ThresholdPositiveDb();
  thresholdLin = std::exp(thresholdDb * k);
  // The table's knee offsets are exactly minus half the knee widths: the knee starts at its lower bound.
  kneeStartLin = std::exp((thresholdDb - kneeWidthDb / 2.0) * k);

  const int rate = mainFollower.sampleRate;
  attackMs = AttackMsFor(attackValue);
  releaseMs = ReleaseMsFor(releaseValue);
  mainFollower.attackCoef = EnvelopeFollower::Pole(rate * attackMs / 1000.0);
  mainFollower.releaseCoef = EnvelopeFollower::Pole(rate * releaseMs / 1000.0);
  // The slow follower's poles are set only under automatic release; out of it they keep what they had.
  if (autoRelease)
  {
    mainFollower.releaseCoef = EnvelopeFollower::Pole(rate * kAutoMainReleaseSeconds);
    slowFollower.attackCoef =
        EnvelopeFollower::Pole(slowFollower.sampleRate * SlowAttackMsFor(attackValue) / 1000.0);
    slowFollower.releaseCoef = EnvelopeFollower::Pole(slowFollower.sampleRate * kAutoSlowReleaseSeconds);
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
  Kernel kernel(*this);
  for (int i = 0; i < count; ++i)
  {
    samples[i] = kernel.Step(samples[i]);
  }
  kernel.Save(*this);
}
