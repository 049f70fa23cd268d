#include "engine/CompressorChannel.h"

#include "engine/Decibels.h"
#include "engine/FastExpLog.h"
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

void CompressorChannel::SetThreshold(double dB) noexcept
{
  thresholdDb = dB;
  thresholdLin = std::exp(dB * k);
  gainComputer.SetThresholdNegative(dB);
  gainComputer.SetThresholdPositive(dB);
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
  if (automaticRelease)
  {
    mainFollower.releaseCoef = EnvelopeFollower::Pole(mainFollower.sampleRate * kAutoMainReleaseSeconds);
    slowFollower.releaseCoef = EnvelopeFollower::Pole(slowFollower.sampleRate * kAutoSlowReleaseSeconds);
  }
}

void CompressorChannel::SetSampleRate(int rate) noexcept
{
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

// The per-sample work of one channel, with the channel's settings and state copied into locals once per
// block (the samples might otherwise alias them, and the settings are read once per block; see Relaxed).
//
// Each sample is one dependency chain (this sample's gain scales the next detector input), so a channel's
// speed is the latency of that chain. The reference model in tests/engine/CompressorReference.h evaluates
// the per-sample formulas directly; this kernel differs from it where the result cannot change by more
// than a few rounding steps (the tests bound the drift at 1e-12 relative):
//  - it skips the rectifier's exponentials where they cannot matter: a detector magnitude at or below the
//    knee start always rectifies to 0, and from 0.4 up d tanh(50 d) rounds to |d| (e^-40 is below the
//    rounding step of 1);
//  - it writes d / (1 + e^-100d) - d / (1 + e^100d) as |d| (1 - e) / (1 + e) with e = e^-100|d|: one
//    exponential instead of two;
//  - it folds the ratio's integer power into the curve's final exponential, exp(g k)^n = exp(g k n), and
//    the knee's division into a factor;
//  - it uses only the curve's positive side, which is the only one the envelope (never negative) reaches;
//  - it takes its exponentials and its logarithm from FastExpLog, inline and a few units in the last place
//    from the library's, which shortens the instruction stream that the two channels share.
// Bad input stays contained: a non-finite sample is heard, and passed on, as silence; the detector hears
// samples held within +-kLargestSample (the output is the sample times its gain, whatever its size);
// envelopes that have decayed below kSmallestLevel are 0.
class CompressorChannel::Kernel
{
public:
  explicit Kernel(const CompressorChannel& c) noexcept
      : kneeStart(c.kneeStartLin), thresholdLinear(c.thresholdLin), detectorGain(c.detectorInputGain),
        threshold(c.gainComputer.ThresholdPositiveDb()), kneeLower(c.gainComputer.KneeLowerPositive()),
        kneeUpper(c.gainComputer.KneeUpperPositive()), slope(c.gainComputer.Slope()),
        hasKnee(c.gainComputer.KneeWidthPositive() > 0.0),
        kneeFactor(hasKnee ? 0.5 * slope / c.gainComputer.KneeWidthPositive() : 0.0),
        gainScale(k * c.gainExponent), blended(c.autoRelease), blend(c.autoReleaseBlend),
        mainAttack(c.mainFollower.attackCoef), mainRelease(c.mainFollower.releaseCoef),
        slowAttack(c.slowFollower.attackCoef), slowRelease(c.slowFollower.releaseCoef),
        main(c.mainFollower.state), slow(c.slowFollower.state), g(c.gain), smallest(c.minGain),
        tables(FastExpLog::GetTables())
  {
  }

  void Save(CompressorChannel& c) const noexcept
  {
    c.mainFollower.state = main;
    c.slowFollower.state = slow;
    c.gain = g;
    c.minGain = smallest;
  }

  // Inlined into the loops, so that the envelopes and the gain stay in registers from sample to sample.
  [[gnu::always_inline]] double Step(double x) noexcept
  {
    constexpr double kRoundedCornerEnd = 0.4;
    if (!(std::fabs(x) <= std::numeric_limits<double>::max())) // NaN fails too
    {
      x = 0.0;
    }
    const double held = std::clamp(x, -kLargestSample, kLargestSample);
    const double magnitude = std::fabs(held * g * detectorGain);
    double r = 0.0;
    if (magnitude > kneeStart)
    {
      if (magnitude < kRoundedCornerEnd)
      {
        const double e = FastExpLog::Exp(-100.0 * magnitude, tables);
        r = std::max(0.0, magnitude * (1.0 - e) / (1.0 + e) - kneeStart);
      }
      else
      {
        r = magnitude - kneeStart;
      }
    }
    const double cm = r > main ? mainAttack : mainRelease;
    main = (1.0 - cm) * r + cm * main;
    main = main < kSmallestLevel ? 0.0 : main;
    const double cs = r > slow ? slowAttack : slowRelease;
    slow = (1.0 - cs) * r + cs * slow;
    slow = slow < kSmallestLevel ? 0.0 : slow;
    const double envelope = blended ? main * blend + slow * (1.0 - blend) : main;

    const double level =
        FastExpLog::Log(std::max(Decibels::kLevelFloor, envelope + thresholdLinear), tables) * Decibels::kGainToDb;
    double curveDb = 0.0;
    if (hasKnee && kneeLower < level && level < kneeUpper)
    {
      curveDb = (kneeLower - level) * ((level - kneeLower) * kneeFactor);
    }
    else if (level > threshold)
    {
      curveDb = std::min(0.0, (threshold - level) * slope);
    }
    g = FastExpLog::Exp(curveDb * gainScale, tables);

    smallest = g < smallest ? g : smallest;
    return x * g;
  }

private:
  const double kneeStart;
  const double thresholdLinear;
  const double detectorGain;
  const double threshold;
  const double kneeLower;
  const double kneeUpper;
  const double slope;
  const bool hasKnee;
  const double kneeFactor;
  const double gainScale;
  const bool blended;
  const double blend;
  const double mainAttack;
  const double mainRelease;
  const double slowAttack;
  const double slowRelease;
  double main;
  double slow;
  double g;
  double smallest;
  const FastExpLog::Tables& tables;
};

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

// The two chains are independent, so in one loop the processor overlaps them: the pair costs little more
// than the latency of one chain. Each channel's samples are exactly those of its own Process.
void CompressorChannel::ProcessStereo(CompressorChannel& left, CompressorChannel& right, double* leftSamples,
                                      double* rightSamples, int count) noexcept
{
  if (&left == &right || leftSamples == nullptr || rightSamples == nullptr || leftSamples == rightSamples)
  {
    left.Process(leftSamples, count);
    if (&left != &right && leftSamples != rightSamples)
    {
      right.Process(rightSamples, count);
    }
    return;
  }
  Kernel l(left);
  Kernel r(right);
  for (int i = 0; i < count; ++i)
  {
    const double a = l.Step(leftSamples[i]);
    const double b = r.Step(rightSamples[i]);
    leftSamples[i] = a;
    rightSamples[i] = b;
  }
  l.Save(left);
  r.Save(right);
}
