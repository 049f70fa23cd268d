// The settings a caller can make, judged by what the channel then does: its output against the
// independent reference model of tests/engine/CompressorReference.h, given the settings that the calls
// should have produced.
#include "engine/CompressorChannel.h"

#include "tests/engine/CompressorReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using reference::Settings;
using reference::TableSettings;

// Steps, bursts of noise and silences from below the knee start to above full scale, long enough for the
// attack and the release of every table entry to show.
std::vector<double> Programme(int rate)
{
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> out;
  for (double amplitude : {0.01, 0.3, 1.5, 0.05})
  {
    for (int i = 0; i < rate / 100; ++i)
      out.push_back(amplitude * (i % 2 ? 1.0 : -1.0));
    for (int i = 0; i < rate / 100; ++i)
      out.push_back(amplitude * noise(random));
    out.insert(out.end(), rate / 50, 0.0);
  }
  return out;
}

double RelativeDifference(double a, double b)
{
  return a == b ? 0.0 : std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
}

// Runs a copy of the channel and the reference over the programme; returns the worst relative difference.
double WorstDifference(const CompressorChannel& channel, const Settings& settings)
{
  CompressorChannel copy = channel;
  reference::Compressor exact(settings);
  std::vector<double> samples = Programme(settings.rate);
  std::vector<double> expected = samples;
  for (double& x : expected)
    x = exact.Process(x);
  copy.Process(samples.data(), static_cast<int>(samples.size()));
  double worst = 0.0;
  for (size_t i = 0; i < samples.size(); ++i)
    worst = std::max(worst, RelativeDifference(samples[i], expected[i]));
  return worst;
}

std::vector<double> Output(const CompressorChannel& channel, int rate)
{
  CompressorChannel copy = channel;
  std::vector<double> samples = Programme(rate);
  copy.Process(samples.data(), static_cast<int>(samples.size()));
  return samples;
}

// The plug-in builds its channels at 44100 Hz and moves them to the oversampled rate on reset, so every
// table entry must take effect whether the rate comes before the settings or after them.
class EveryTableEntry : public testing::TestWithParam<int>
{
};

TEST_P(EveryTableEntry, CompressesAsTheReferenceWithTheRateSetBeforeOrAfter)
{
  const int rate = GetParam();
  for (bool rateLast : {false, true})
    for (int ratio = 0; ratio < CompressorChannel::kRatioCount; ++ratio)
      for (int attack = 0; attack < CompressorChannel::kAttackCount; ++attack)
        for (int release = 0; release < CompressorChannel::kReleaseCount; ++release)
        {
          CompressorChannel channel;
          channel.SetSampleRate(rateLast ? 44100 : rate);
          channel.SetThreshold(-24.0);
          channel.SetRatio(ratio);
          channel.SetRelease(release);
          channel.SetAttack(attack);
          channel.SetSampleRate(rate);
          EXPECT_LE(WorstDifference(channel, TableSettings(rate, -24.0, ratio, attack, release)), 1e-12)
              << "rate last " << rateLast << " ratio " << ratio << " attack " << attack << " release "
              << release;
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryTableEntry, testing::Values(44100, 96000, 384000),
                         [](const testing::TestParamInfo<int>& rate) { return std::to_string(rate.param); });

// The ratio's knee follows a later threshold: the rectifier's offset and the curve move together.
TEST(CompressorChannelSettings, ThresholdSetAfterTheRatioMovesTheKneeWithIt)
{
  constexpr int kRate = 48000;
  for (int ratio = 0; ratio < CompressorChannel::kRatioCount; ++ratio)
  {
    CompressorChannel channel;
    channel.SetSampleRate(kRate);
    channel.SetThreshold(0.0);
    channel.SetRatio(ratio);
    channel.SetRelease(2);
    channel.SetAttack(1);
    channel.SetThreshold(-37.3);
    EXPECT_LE(WorstDifference(channel, TableSettings(kRate, -37.3, ratio, 1, 2)), 1e-12) << ratio;
  }
}

TEST(CompressorChannelSettings, IndicesOutsideTheTablesChangeNothingButReleaseLeavesAutomaticRelease)
{
  constexpr int kRate = 96000;
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-20.0);
  channel.SetRatio(1);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  channel.SetAttack(2);
  const std::vector<double> before = Output(channel, kRate);

  for (int index : {-1, 3, 1000, std::numeric_limits<int>::min()})
    channel.SetRatio(index);
  for (int index : {-1, 6, std::numeric_limits<int>::max()})
    channel.SetAttack(index);
  EXPECT_EQ(Output(channel, kRate), before);

  // Leaving: the release pole comes from the stored release value, never set here, so 0.
  channel.SetRelease(7);
  Settings left = TableSettings(kRate, -20.0, 1, 2, 0);
  left.releaseValue = 0.0;
  EXPECT_LE(WorstDifference(channel, left), 1e-12);
}

// Under automatic release the envelopes blend by the attack in force, however the attack and the release
// reached the channel: a recall sets the attack before the release, a user often the other way round.
TEST(CompressorChannelSettings, BlendUnderAutomaticReleaseIsTheAttacksWhateverTheOrder)
{
  constexpr int kRate = 48000;
  for (int attack = 0; attack < CompressorChannel::kAttackCount; ++attack)
  {
    CompressorChannel attackFirst;
    attackFirst.SetSampleRate(kRate);
    attackFirst.SetThreshold(-30.0);
    attackFirst.SetRatio(2);
    attackFirst.SetRelease(1);
    attackFirst.SetAttack(attack);
    attackFirst.SetRelease(CompressorChannel::kAutoReleaseIndex);
    EXPECT_LE(WorstDifference(attackFirst, TableSettings(kRate, -30.0, 2, attack, 4)), 1e-12) << attack;

    // Left and entered again with another attack chosen meanwhile: that attack's blend.
    CompressorChannel reentered = attackFirst;
    const int other = (attack + 3) % CompressorChannel::kAttackCount;
    reentered.SetRelease(0);
    reentered.SetAttack(other);
    reentered.SetRelease(CompressorChannel::kAutoReleaseIndex);
    EXPECT_LE(WorstDifference(reentered, TableSettings(kRate, -30.0, 2, other, 4)), 1e-12) << attack;
  }

  // Before any attack is chosen the blend is even.
  CompressorChannel fresh;
  fresh.SetSampleRate(kRate);
  fresh.SetThreshold(-30.0);
  fresh.SetRatio(2);
  fresh.SetRelease(CompressorChannel::kAutoReleaseIndex);
  Settings even = TableSettings(kRate, -30.0, 2, 0, 4);
  even.attackValue = 0.0;
  even.blend = 0.5;
  EXPECT_LE(WorstDifference(fresh, even), 1e-12);
}

// An attack chosen under a fixed release changes the blend that only automatic release reads: not a
// sample of the fixed release may move for it.
TEST(CompressorChannelSettings, AnAttacksBlendLeavesAFixedReleaseAlone)
{
  constexpr int kRate = 48000;
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-30.0);
  channel.SetRatio(1);
  channel.SetRelease(2);
  channel.SetAttack(1);
  std::vector<double> warm = Programme(kRate);
  warm.resize(warm.size() / 3); // stop inside a burst, with the envelope up and the gain down
  channel.Process(warm.data(), static_cast<int>(warm.size()));
  ASSERT_LT(channel.CurrentGain(), 0.9);
  // The attack's value alone, which leaves the blend as it was, against the table's attack of that value
  // with its blend.
  CompressorChannel valueOnly = channel;
  channel.SetAttack(4);
  valueOnly.SetAttackValue(0.3);
  EXPECT_EQ(Output(channel, kRate), Output(valueOnly, kRate));
}

TEST(CompressorChannelSettings, RateZeroStopsSmoothingAndANegativeRateActsAsZero)
{
  CompressorChannel zero;
  zero.SetThreshold(-20.0);
  zero.SetRatio(0);
  zero.SetRelease(CompressorChannel::kAutoReleaseIndex);
  zero.SetAttack(3);
  CompressorChannel negative = zero;
  zero.SetSampleRate(0);
  negative.SetSampleRate(-44100);
  // The reference's poles at rate 0 are exp(-1/0) = 0: the followers track their input.
  Settings settings = TableSettings(0, -20.0, 0, 3, 4);
  CompressorChannel copy = zero;
  reference::Compressor exact(settings);
  std::vector<double> samples = Programme(48000);
  std::vector<double> expected = samples;
  for (double& x : expected)
    x = exact.Process(x);
  copy.Process(samples.data(), static_cast<int>(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i)
    ASSERT_LE(RelativeDifference(samples[i], expected[i]), 1e-12) << i;
  EXPECT_EQ(Output(negative, 48000), Output(zero, 48000));
}

TEST(CompressorChannelSettings, ContinuousSettersUseTheTableFormulas)
{
  constexpr int kRate = 88200;
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-10.0);
  channel.SetRatio(0);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  channel.SetAttackValue(0.5);
  channel.SetReleaseValue(0.2);

  Settings expected = TableSettings(kRate, -10.0, 0, 0, 4);
  expected.attackValue = 0.5;
  expected.releaseValue = 0.2;
  expected.blend = 0.5; // the continuous attack leaves the blend alone
  EXPECT_LE(WorstDifference(channel, expected), 1e-12);

  channel.SetRelease(9); // leave automatic release: the stored value now counts
  expected.autoRelease = false;
  EXPECT_LE(WorstDifference(channel, expected), 1e-12);

  // A continuous ratio keeps the knee of the last table ratio; its exponent is 1.2 r truncated.
  const struct
  {
    double ratio;
    int exponent;
  } ratios[] = {{1.8, 2}, {2.5, 3}, {9.5, 11}, {0.5, 0}, {1e-300, 0}};
  for (const auto& r : ratios)
  {
    CompressorChannel c = channel;
    c.SetRatioValue(r.ratio);
    Settings s = expected;
    s.ratio = r.ratio;
    s.exponent = r.exponent;
    EXPECT_LE(WorstDifference(c, s), 1e-12) << r.ratio;
  }
}

// Ratios that would make the slope infinite (0, subnormal), turn the gain into a growing power (negative)
// or overflow the exponent are refused: the channel keeps compressing as before, with finite output.
TEST(CompressorChannelSettings, RatiosWithoutAFiniteCurveAreRefused)
{
  constexpr int kRate = 48000;
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-30.0);
  channel.SetRatio(1);
  channel.SetRelease(0);
  channel.SetAttack(0);
  const std::vector<double> before = Output(channel, kRate);
  for (double bad : {0.0, -0.0, 4e-320, -2.0, -1e-300, std::nan(""), 1e300,
                     -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()})
  {
    CompressorChannel c = channel;
    c.SetRatioValue(bad);
    EXPECT_EQ(c.Ratio(), 3.4) << bad;
    EXPECT_EQ(Output(c, kRate), before) << bad;
  }
}

// Below a ratio of 1 / 1.2 the exponent is 0 and the gain 1, as long as the curve stays finite. Inside the
// knee the curve reaches about width / 2 x |1 - 1 / r| dB at its top: for ratios so small that this
// overflows, the gain would be infinity times 0, a NaN for good. Around that edge, for the default knee
// and each table knee, a ratio is refused (the channel compresses as before) or accepted and passes the
// signal unchanged, mono and stereo alike, and never gives a NaN.
TEST(CompressorChannelSettings, RatiosAroundTheKneesOverflowAreRefusedOrPassTheSignal)
{
  constexpr int kRate = 48000;
  constexpr double kMax = std::numeric_limits<double>::max();
  // A slow rise from the knee's middle (threshold 0 dB) to above its top: the level passes every point of
  // the knee's upper half, where the curve is largest.
  std::vector<double> rise(kRate);
  for (int i = 0; i < kRate; ++i)
    rise[static_cast<std::size_t>(i)] = 0.4 + 1.6 * i / kRate;
  const struct
  {
    int tableRatio; // -1: none chosen yet, the default knee
    double kneeWidth;
  } knees[] = {{-1, 6.0}, {0, 8.0}, {1, 1.4}, {2, 1.6}};
  const double ratios[] = {5.6e-309, 1e-308, 1.5e-308, 2.2e-308, 3e-308, 1e-307, 1e-306, 1e-300, 0.5};

  for (const auto& knee : knees)
  {
    CompressorChannel channel;
    channel.SetSampleRate(kRate);
    channel.SetThreshold(0.0);
    if (knee.tableRatio >= 0)
      channel.SetRatio(knee.tableRatio);
    channel.SetRelease(0);
    channel.SetAttack(0);
    const double ratioBefore = channel.Ratio();
    std::vector<double> before = rise;
    CompressorChannel(channel).Process(before.data(), kRate);

    for (const double r : ratios)
    {
      SCOPED_TRACE(testing::Message() << "knee " << knee.kneeWidth << " dB, ratio " << r);
      CompressorChannel mono = channel;
      mono.SetRatioValue(r);
      const bool accepted = mono.Ratio() == r;
      EXPECT_TRUE(accepted || mono.Ratio() == ratioBefore);
      if (0.5 * knee.kneeWidth / r > kMax)
      {
        EXPECT_FALSE(accepted) << "the knee's curve overflows";
      }
      if (r >= 1e-306)
      {
        EXPECT_TRUE(accepted);
      }

      std::vector<double> monoOut = rise;
      mono.Process(monoOut.data(), kRate);
      EXPECT_EQ(monoOut, accepted ? rise : before);

      for (const auto path : {CompressorChannel::StereoPath::Portable, CompressorChannel::StereoPath::Sse2,
                              CompressorChannel::StereoPath::Avx2})
      {
        if (!CompressorChannel::Supports(path))
          continue;
        CompressorChannel left = channel;
        CompressorChannel right = channel;
        left.SetRatioValue(r);
        std::vector<double> leftOut = rise;
        std::vector<double> rightOut(rise.rbegin(), rise.rend());
        CompressorChannel::ProcessStereo(path, left, right, leftOut.data(), rightOut.data(), kRate);
        EXPECT_EQ(leftOut, monoOut) << "path " << static_cast<int>(path);
      }
    }
  }
}

// Feeding the detector a step shows the followers' one-pole behaviour: rising with the attack pole,
// falling with the release pole, and under automatic release a blend of the main and slow envelopes.
TEST(CompressorChannelSettings, DetectorStepResponseFollowsItsPoles)
{
  constexpr int kRate = 48000;
  for (int attack = 0; attack < 6; ++attack)
  {
    for (int release = 0; release < 5; ++release)
    {
      CompressorChannel channel;
      channel.SetSampleRate(kRate);
      channel.SetRelease(release);
      channel.SetAttack(attack);
      const reference::Compressor poles(reference::TableSettings(kRate, 0.0, 0, attack, release));
      const double blend = poles.settings.blend;
      const bool automatic = release == CompressorChannel::kAutoReleaseIndex;

      constexpr int kRise = 2000;
      constexpr int kFall = 5000;
      for (int n = 1; n <= kRise; ++n)
      {
        const double value = channel.DetectorStep(n % 2 ? -0.5 : 0.5); // the detector takes magnitudes
        const double main = 0.5 * (1 - std::pow(poles.mainAttack, n));
        const double slow = 0.5 * (1 - std::pow(poles.slowAttack, n));
        const double expected = automatic ? blend * main + (1 - blend) * slow : main;
        ASSERT_NEAR(value, expected, 1e-11) << attack << " " << release << " rise " << n;
      }
      const double main0 = 0.5 * (1 - std::pow(poles.mainAttack, kRise));
      const double slow0 = 0.5 * (1 - std::pow(poles.slowAttack, kRise));
      for (int n = 1; n <= kFall; ++n)
      {
        const double value = channel.DetectorStep(0.0);
        const double main = main0 * std::pow(poles.mainRelease, n);
        const double slow = slow0 * std::pow(poles.slowRelease, n);
        const double expected = automatic ? blend * main + (1 - blend) * slow : main;
        ASSERT_NEAR(value, expected, 1e-11) << attack << " " << release << " fall " << n;
      }
    }
  }
}

TEST(EnvelopeFollower, RisesWithTheAttackPoleAndFallsWithTheReleasePole)
{
  EnvelopeFollower follower;
  follower.attackCoef = 0.25;
  follower.releaseCoef = 0.75;
  EXPECT_DOUBLE_EQ(follower.Step(1.0), 0.75);
  EXPECT_DOUBLE_EQ(follower.Step(1.0), 0.75 + 0.25 * 0.75);
  EXPECT_DOUBLE_EQ(follower.Step(0.0), 0.75 * (0.75 + 0.25 * 0.75));
  EXPECT_DOUBLE_EQ(EnvelopeFollower::Pole(0.0), 0.0);
  EXPECT_DOUBLE_EQ(EnvelopeFollower::Pole(-5.0), 0.0);
  EXPECT_DOUBLE_EQ(EnvelopeFollower::Pole(2.0), std::exp(-0.5));
}
} // namespace
