#include "engine/CompressorChannel.h"

#include "tests/engine/CompressorReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using reference::kAttackRows;
using reference::kRatioRows;
using reference::kReleaseRows;

double Pole(double rate, double ms)
{
  return std::exp(-1.0 / (rate * ms / 1000.0));
}
double AttackMs(double value)
{
  return 127 * value + 0.3854;
}
double SlowAttackMs(double value)
{
  return 11000 * value + 5.576;
}

// Everything a setter may touch, for "nothing changed" comparisons.
struct Snapshot
{
  double ratio, attackValue, releaseValue, attackMs, releaseMs, blend;
  int exponent;
  double thresholdDb, thresholdLin, kneeWidthDb, kneeStartLin;
  bool autoRelease;
  double mainAttack, mainRelease, slowAttack, slowRelease;
  double slope, kneeLower, kneeUpper, kneeLowerNegative, kneeUpperNegative;

  explicit Snapshot(const CompressorChannel& c)
      : ratio(c.Ratio()), attackValue(c.AttackValue()), releaseValue(c.ReleaseValue()),
        attackMs(c.AttackMs()), releaseMs(c.ReleaseMs()), blend(c.AutoReleaseBlend()),
        exponent(c.GainExponent()), thresholdDb(c.ThresholdDb()), thresholdLin(c.ThresholdLin()),
        kneeWidthDb(c.KneeWidthDb()), kneeStartLin(c.KneeStartLin()), autoRelease(c.AutoRelease()),
        mainAttack(c.MainFollower().attackCoef), mainRelease(c.MainFollower().releaseCoef),
        slowAttack(c.SlowFollower().attackCoef), slowRelease(c.SlowFollower().releaseCoef),
        slope(c.Curve().Slope()), kneeLower(c.Curve().KneeLowerPositive()),
        kneeUpper(c.Curve().KneeUpperPositive()), kneeLowerNegative(c.Curve().KneeLowerNegative()),
        kneeUpperNegative(c.Curve().KneeUpperNegative())
  {
  }
  bool operator==(const Snapshot&) const = default;
};

class AtRate : public testing::TestWithParam<int>
{
};

// The plug-in builds its channels at 44100 Hz and moves them to the oversampled rate on reset, so every
// coefficient must follow a later SetSampleRate as well as a setter made at the final rate.
TEST_P(AtRate, AttackTableGivesOnePoleCoefficientsOfItsTimes)
{
  const int rate = GetParam();
  for (size_t i = 0; i < kAttackRows.size(); ++i)
  {
    for (bool rateFirst : {true, false})
    {
      CompressorChannel channel;
      channel.SetSampleRate(rateFirst ? rate : 44100);
      channel.SetAttack(static_cast<int>(i));
      channel.SetSampleRate(rate);
      const double ms = AttackMs(kAttackRows[i].value);
      EXPECT_DOUBLE_EQ(channel.AttackMs(), ms);
      EXPECT_DOUBLE_EQ(channel.MainFollower().attackCoef, Pole(rate, ms)) << i;
    }
  }
}

TEST_P(AtRate, ReleaseTableGivesOnePoleCoefficientsOfItsTimes)
{
  const int rate = GetParam();
  for (size_t i = 0; i < kReleaseRows.size(); ++i)
  {
    CompressorChannel channel;
    channel.SetSampleRate(44100);
    channel.SetRelease(static_cast<int>(i));
    channel.SetSampleRate(rate);
    EXPECT_NEAR(channel.ReleaseMs(), kReleaseRows[i].ms, 1e-12);
    EXPECT_NEAR(channel.MainFollower().releaseCoef, Pole(rate, kReleaseRows[i].ms), 1e-15) << i;
    EXPECT_FALSE(channel.AutoRelease());
  }
}

TEST_P(AtRate, AutomaticReleaseUsesLongReleasesAndTheSlowAttackOfTheAttackSetting)
{
  const int rate = GetParam();
  for (size_t i = 0; i < kAttackRows.size(); ++i)
  {
    CompressorChannel channel;
    channel.SetSampleRate(44100);
    channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
    channel.SetAttack(static_cast<int>(i));
    channel.SetSampleRate(rate);
    EXPECT_TRUE(channel.AutoRelease());
    EXPECT_DOUBLE_EQ(channel.MainFollower().attackCoef, Pole(rate, AttackMs(kAttackRows[i].value)));
    EXPECT_DOUBLE_EQ(channel.SlowFollower().attackCoef, Pole(rate, SlowAttackMs(kAttackRows[i].value)));
    EXPECT_DOUBLE_EQ(channel.MainFollower().releaseCoef, std::exp(-1.0 / (rate * 2.8)));
    EXPECT_DOUBLE_EQ(channel.SlowFollower().releaseCoef, std::exp(-1.0 / (rate * 6.2)));
    EXPECT_DOUBLE_EQ(channel.AutoReleaseBlend(), kAttackRows[i].blend);
  }
}

INSTANTIATE_TEST_SUITE_P(CompressorChannel, AtRate, testing::Values(44100, 96000, 176400, 384000));

TEST(CompressorChannel, RatioTableSetsRatioExponentKneeAndKneeStart)
{
  for (double threshold : {-37.3, 0.0})
  {
    for (size_t i = 0; i < kRatioRows.size(); ++i)
    {
      CompressorChannel channel;
      channel.SetThreshold(threshold);
      channel.SetRatio(static_cast<int>(i));
      const auto& row = kRatioRows[i];
      EXPECT_EQ(channel.Ratio(), row.ratio);
      EXPECT_EQ(channel.GainExponent(), row.exponent);
      EXPECT_EQ(channel.KneeWidthDb(), row.kneeWidthDb);
      EXPECT_DOUBLE_EQ(channel.Curve().Slope(), 1 - 1 / row.ratio);
      EXPECT_DOUBLE_EQ(channel.Curve().KneeLowerPositive(), threshold - row.kneeWidthDb / 2);
      EXPECT_DOUBLE_EQ(channel.Curve().KneeUpperNegative(), threshold + row.kneeWidthDb / 2);
      // The rectifier's offset is the lower knee bound in linear terms...
      const double kneeStart = std::pow(10.0, (threshold - row.kneeWidthDb / 2) / 20);
      EXPECT_NEAR(channel.KneeStartLin(), kneeStart, 1e-12 * kneeStart);
      // ...and stays so when the threshold moves after the ratio was chosen.
      channel.SetThreshold(threshold - 6.0);
      EXPECT_NEAR(channel.KneeStartLin(), kneeStart / std::pow(10.0, 6.0 / 20), 1e-12 * kneeStart);
      EXPECT_NEAR(channel.ThresholdLin(), std::pow(10.0, (threshold - 6) / 20), 1e-12);
      EXPECT_DOUBLE_EQ(channel.Curve().KneeUpperPositive(), threshold - 6 + row.kneeWidthDb / 2);
    }
  }
}

TEST(CompressorChannel, IndicesOutsideTheTablesChangeNothingButReleaseLeavesAutomaticRelease)
{
  CompressorChannel channel;
  channel.SetSampleRate(96000);
  channel.SetThreshold(-20.0);
  channel.SetRatio(1);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  channel.SetAttack(2);
  const Snapshot before(channel);

  for (int index : {-1, 3, 1000, std::numeric_limits<int>::min()})
  {
    channel.SetRatio(index);
    EXPECT_TRUE(Snapshot(channel) == before) << "ratio " << index;
  }
  for (int index : {-1, 6, std::numeric_limits<int>::max()})
  {
    channel.SetAttack(index);
    EXPECT_TRUE(Snapshot(channel) == before) << "attack " << index;
  }

  channel.SetRelease(7);
  EXPECT_FALSE(channel.AutoRelease());
  EXPECT_DOUBLE_EQ(channel.MainFollower().releaseCoef, Pole(96000, 564 * 0.0 + 84.6));
  // The slow follower keeps the poles it had, and the blend is never touched by leaving.
  EXPECT_EQ(channel.SlowFollower().releaseCoef, before.slowRelease);
  EXPECT_EQ(channel.AutoReleaseBlend(), before.blend);
}

TEST(CompressorChannel, BlendFollowsOnlyAttackSettingsMadeUnderAutomaticRelease)
{
  CompressorChannel channel;
  channel.SetSampleRate(48000);

  // Attack chosen while a fixed release is active: entering automatic release keeps the blend at 0.5,
  // but its slow attack does come from the stored attack setting.
  channel.SetRelease(1);
  channel.SetAttack(5);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  EXPECT_DOUBLE_EQ(channel.AutoReleaseBlend(), 0.5);
  EXPECT_DOUBLE_EQ(channel.SlowFollower().attackCoef, Pole(48000, 11000 * 1.0 + 5.576));

  channel.SetAttack(5);
  EXPECT_DOUBLE_EQ(channel.AutoReleaseBlend(), 0.17);

  // Leaving and re-entering keeps the last blend; a fixed-release attack change does not reach it.
  channel.SetRelease(0);
  channel.SetAttack(0);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  EXPECT_DOUBLE_EQ(channel.AutoReleaseBlend(), 0.17);
  EXPECT_DOUBLE_EQ(channel.SlowFollower().attackCoef, Pole(48000, SlowAttackMs(0.01)));
}

TEST(CompressorChannel, SampleRateKeepsTheReleaseModeAndANonPositiveRateStopsSmoothing)
{
  CompressorChannel channel;
  channel.SetSampleRate(44100);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);
  channel.SetSampleRate(192000);
  EXPECT_TRUE(channel.AutoRelease());
  EXPECT_DOUBLE_EQ(channel.MainFollower().releaseCoef, std::exp(-1.0 / (192000 * 2.8)));

  for (int rate : {0, -44100})
  {
    channel.SetSampleRate(rate);
    EXPECT_EQ(channel.MainFollower().attackCoef, 0.0) << rate;
    EXPECT_EQ(channel.MainFollower().releaseCoef, 0.0) << rate;
    EXPECT_EQ(channel.SlowFollower().attackCoef, 0.0) << rate;
    EXPECT_EQ(channel.SlowFollower().releaseCoef, 0.0) << rate;
    EXPECT_EQ(channel.MainFollower().sampleRate, rate);
    EXPECT_EQ(channel.SlowFollower().sampleRate, rate);
  }
}

TEST(CompressorChannel, ContinuousSettersUseTheTableFormulas)
{
  CompressorChannel channel;
  channel.SetSampleRate(88200);
  channel.SetRelease(CompressorChannel::kAutoReleaseIndex);

  channel.SetAttackValue(0.5);
  EXPECT_DOUBLE_EQ(channel.MainFollower().attackCoef, Pole(88200, AttackMs(0.5)));
  EXPECT_DOUBLE_EQ(channel.SlowFollower().attackCoef, Pole(88200, SlowAttackMs(0.5)));
  EXPECT_DOUBLE_EQ(channel.AutoReleaseBlend(), 0.5);

  channel.SetReleaseValue(0.2);
  EXPECT_DOUBLE_EQ(channel.ReleaseMs(), 564 * 0.2 + 84.6);
  EXPECT_DOUBLE_EQ(channel.MainFollower().releaseCoef, std::exp(-1.0 / (88200 * 2.8)));
  channel.SetRelease(9); // leave automatic release: the stored value now counts
  EXPECT_DOUBLE_EQ(channel.MainFollower().releaseCoef, Pole(88200, 564 * 0.2 + 84.6));

  const struct
  {
    double ratio;
    int exponent;
  } ratios[] = {{1.8, 2}, {3.4, 4}, {9.5, 11}, {2.5, 3}, {0.5, 0}};
  for (const auto& r : ratios)
  {
    channel.SetThreshold(-10.0);
    channel.SetRatio(0);
    channel.SetRatioValue(r.ratio);
    EXPECT_EQ(channel.GainExponent(), r.exponent) << r.ratio;
    EXPECT_DOUBLE_EQ(channel.Curve().Slope(), 1 - 1 / r.ratio);
    EXPECT_EQ(channel.KneeWidthDb(), 8.0); // the knee stays with the last table ratio
  }
  const Snapshot before(channel);
  for (double bad : {std::nan(""), 1e300, -std::numeric_limits<double>::infinity()})
  {
    channel.SetRatioValue(bad);
    EXPECT_TRUE(Snapshot(channel) == before) << bad;
  }
}

// Feeding the detector a step shows the followers' one-pole behaviour: rising with the attack pole,
// falling with the release pole, and under automatic release a blend of the main and slow envelopes.
TEST(CompressorChannel, DetectorStepResponseFollowsItsPoles)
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
