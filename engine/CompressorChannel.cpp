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

// The slope of a ratio, as the gain computer sets it.
double SlopeOf(double ratio)
{
  return 1.0 - 1.0 / ratio;
}

// The gain tables of the table ratios. Any thread.
const std::array<GainTables, kCompressorRatioCount>& RatioGainTables() noexcept
{
  static const std::array<GainTables, kCompressorRatioCount> tables = []
  {
    std::array<GainTables, kCompressorRatioCount> built;
    for (std::size_t i = 0; i < kRatios.size(); ++i)
      built[i].Build(SlopeOf(kRatios[i].ratio), kRatios[i].gainExponent, kRatios[i].kneeWidthDb);
    return built;
  }();
  return tables;
}

// Built while the program loads, so that the audio thread never runs the first-use initialisation.
[[maybe_unused]] const auto& ratioGainTablesAtLoad = RatioGainTables();
} // namespace

double CompressorChannel::TableRatio(int index) noexcept
{
  return index >= 0 && index < kRatioCount ? kRatios[static_cast<std::size_t>(index)].ratio : kUnsetRatio;
}

void CompressorChannel::SetThreshold(double dB) noexcept
{
  KeepingTheGain(
      [&]
      {
        gainComputer.SetThresholdNegative(dB);
        gainComputer.SetThresholdPositive(dB);
      });
}

void CompressorChannel::SetRatio(int index) noexcept
{
  if (index < 0 || index >= kRatioCount)
  {
    return;
  }
  const RatioSetting& setting = kRatios[static_cast<std::size_t>(index)];
  KeepingTheGain(
      [&]
      {
        gainExponent = setting.gainExponent;
        gainComputer.SetRatioSlope(setting.ratio);
        kneeWidthDb = setting.kneeWidthDb;
        gainComputer.SetKneePositive(setting.kneeWidthDb);
        gainComputer.SetKneeNegative(setting.kneeWidthDb);
      });
}

void CompressorChannel::SetAttack(int index) noexcept
{
  if (index < 0 || index >= kAttackCount)
  {
    return;
  }
  const AttackSetting& setting = kAttacks[static_cast<std::size_t>(index)];
  KeepingTheGain(
      [&]
      {
        attackValue = setting.attackValue;
        // The blend belongs to the attack setting whether or not automatic release is on now, so that
        // what automatic release sounds like depends on the settings alone, not on the order they came in
        // (a recall, or a host sending its values in id order, sets the attack before the release).
        autoReleaseBlend = setting.autoReleaseBlend;
      });
}

void CompressorChannel::SetRelease(int index) noexcept
{
  KeepingTheGain(
      [&]
      {
        autoRelease = index == kAutoReleaseIndex;
        if (index >= 0 && index < kAutoReleaseIndex)
        {
          releaseValue = kReleaseValues[static_cast<std::size_t>(index)];
        }
      });
}

void CompressorChannel::UpdateTimeConstants(bool automaticRelease) noexcept
{
  KeepingTheGain([&] { autoRelease = automaticRelease; });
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
  // Inside the knee the curve multiplies the level's distance from the knee's lower bound twice, once by
  // the factor 0.5 x slope / width (see Kernel). A ratio so small that this product overflows would give
  // an infinite curve, and NaN once multiplied by its exponent of 0. The distance stays below the width
  // but for the rounding of the knee's bounds, which twice the width covers at any threshold.
  const double width = gainComputer.KneeWidthPositive();
  if (width > 0.0)
  {
    const double reach = 2.0 * width;
    if (!std::isfinite(reach * (reach * (0.5 * (1.0 - 1.0 / r) / width))))
    {
      return;
    }
  }
  const double exponent = std::trunc(r * 1.2);
  if (!(exponent <= std::numeric_limits<int>::max()))
  {
    return;
  }
  KeepingTheGain(
      [&]
      {
        gainExponent = static_cast<int>(exponent);
        gainComputer.SetRatioSlope(r);
      });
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

  DeriveGainTables();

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
  DeriveGainRiseLimit();
}

void CompressorChannel::DeriveGainRiseLimit() noexcept
{
  // Where the knee starts among the subnormal numbers, a gain rounded to one of them could exceed the
  // bound; no threshold that compresses anything puts it there.
  constexpr double kLowestKneeStart = 1e-290;
  const double fastestFall =
      autoRelease ? std::min(mainFollower.releaseCoef.load(), slowFollower.releaseCoef.load()) : mainFollower.releaseCoef.load();
  const double steepest = std::fabs(static_cast<double>(GainPowerTable::PowerOf(gainComputer.Slope(), gainExponent)));
  // The rounding of the kernel's steps moves a gain by well below 1e-12.
  const double rise = std::pow(fastestFall, -steepest) * (1.0 + 1e-9);
  gainRiseLimit = kneeStartLin >= kLowestKneeStart && fastestFall > 0.0 && std::isfinite(rise)
                      ? rise
                      : std::numeric_limits<double>::infinity();
}

void CompressorChannel::DeriveGainTables() noexcept
{
  const double slope = gainComputer.Slope();
  const double width = gainComputer.KneeWidthPositive();
  power = GainPowerSetting{};
  knee = KneeGainSetting{};
  gainTables = 0;
  if (!GainTables::Compress(slope, gainExponent))
  {
    return;
  }
  const auto& tables = RatioGainTables();
  const auto match = std::find_if(tables.begin(), tables.end(),
                                  [&](const GainTables& t) { return t.IsFor(slope, gainExponent, width); });
  if (match != tables.end())
  {
    gainTables = static_cast<int>(match - tables.begin());
  }
  else
  {
    if (!ownGainTables.IsFor(slope, gainExponent, width))
    {
      ownGainTables.Build(slope, gainExponent, width);
    }
    gainTables = kOwnGainTables;
  }
  const double threshold = gainComputer.ThresholdPositiveDb();
  power = GainPowerSetting::For(threshold, width > 0.0 ? gainComputer.KneeUpperPositive() : threshold, slope,
                                gainExponent);
  knee = KneeGainSetting::For(threshold, CurveTables().knee);
}

const GainTables& CompressorChannel::CurveTables() const noexcept
{
  return gainTables == kOwnGainTables ? ownGainTables : RatioGainTables()[static_cast<std::size_t>(gainTables)];
}

CompressorChannel::GainShape CompressorChannel::Shape() const noexcept
{
  // Outside automatic release the blend shapes nothing: a new one there keeps every sample.
  return {thresholdLin,
          gainComputer.ThresholdPositiveDb(),
          gainComputer.KneeLowerPositive(),
          gainComputer.KneeUpperPositive(),
          gainComputer.KneeWidthPositive(),
          gainComputer.Slope(),
          gainExponent,
          autoRelease,
          autoRelease ? autoReleaseBlend : 1.0};
}

template <typename Change> void CompressorChannel::KeepingTheGain(Change&& change) noexcept
{
  const GainShape before = Shape();
  change();
  Derive();
  const GainShape after = Shape();
  // Unchanged settings leave every sample as it was.
  const double gain = CurrentGain();
  if (after == before || !(gain > 0.0 && gain <= 1.0))
  {
    return;
  }
  const double envelope = EnvelopeFor(gain, after);
  if (envelope < 0.0)
  {
    return;
  }
  if (!after.blended)
  {
    mainFollower.state = envelope;
    return;
  }
  // Under automatic release both followers are scaled alike, so that the slow one keeps its share of the
  // envelope (it runs on every sample, also outside automatic release); when both are 0, both start there.
  const double blendedNow = mainFollower.state * after.blend + slowFollower.state * (1.0 - after.blend);
  if (blendedNow > 0.0)
  {
    const double scale = envelope / blendedNow;
    mainFollower.state *= scale;
    slowFollower.state *= scale;
  }
  else
  {
    mainFollower.state = envelope;
    slowFollower.state = envelope;
  }
}

// The kernel's curve, solved for the level: g = exp(c x k x n), where c is -slope (L - lower)^2 / (2 W)
// inside the knee and (T - L) x slope above it, L the envelope plus the linear threshold in dB. Negative
// when the gain does not depend on the envelope (no power, or a slope that does not compress), so that the
// envelope is left alone.
double CompressorChannel::EnvelopeFor(double g, const GainShape& shape) noexcept
{
  const double scale = k * shape.exponent;
  if (!(scale > 0.0) || !(shape.slope > 0.0))
  {
    return -1.0;
  }
  const double curveDb = std::log(g) / scale;
  const bool hasKnee = shape.kneeWidth > 0.0;
  // Silence sits at the threshold, inside the knee: if that already reduces as much, the envelope is 0.
  const double atRestDb = hasKnee ? -shape.slope * (shape.threshold - shape.kneeLower) *
                                        (shape.threshold - shape.kneeLower) / (2.0 * shape.kneeWidth)
                                  : 0.0;
  if (curveDb >= atRestDb)
  {
    return 0.0;
  }
  const double kneeBottomDb = -shape.slope * shape.kneeWidth / 2.0;
  const double levelDb = hasKnee && curveDb > kneeBottomDb
                             ? shape.kneeLower + std::sqrt(-2.0 * shape.kneeWidth * curveDb / shape.slope)
                             : shape.threshold - curveDb / shape.slope;
  const double envelope = std::exp(levelDb / Decibels::kGainToDb) - shape.thresholdLin;
  return std::isfinite(envelope) ? std::max(envelope, 0.0) : -1.0;
}

double CompressorChannel::MinGainDb() const noexcept
{
  return Decibels::LevelDb(minGain);
}

void CompressorChannel::Reset() noexcept
{
  mainFollower.state = 0.0;
  slowFollower.state = 0.0;
  gainLead = 1.0;
  gainTail = 1.0;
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
  Kernel<double> kernel({this});
  for (int i = 0; i < count; ++i)
  {
    samples[i] = kernel.Step(samples[i]);
  }
  kernel.Save();
}
