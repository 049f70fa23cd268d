// A setting moved while a steady tone plays, through the whole plug-in: the compressor's gain goes from its
// old steady value to its new one without leaving the range between them by more than 1 dB, and is
// within 1 dB of the new one no later than five times the attack or release time that carries it there.
#include "PluginHarness.h"
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace tarvik_test;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kSettleSeconds = 3.0;

// The attack and release settings as the engine times them, in seconds; under automatic release the
// slowest of its two followers' attack or release.
constexpr double kAttackValues[] = {0.01, 0.02, 0.04, 0.13, 0.3, 1.0};
constexpr double kReleaseSeconds[] = {0.09024, 0.11844, 0.15792, 0.3102, 6.2};
constexpr int kAutoRelease = 4;

double AttackSeconds(int attack, int release)
{
  const double value = kAttackValues[attack];
  return release == kAutoRelease ? (11000.0 * value + 5.576) / 1000.0 : (127.0 * value + 0.3854) / 1000.0;
}

struct Settings
{
  int ratio = 1;
  double thresholdDb = -30.0;
  int attack = 2;
  int release = 0;
};

// A mono plug-in at 2x with only the compressor shaping the level: the analog stages, their hiss and
// every trim out of the way, fully wet.
struct Scene
{
  explicit Scene(const Settings& s) : h(kRate, kBlock, 1)
  {
    h.Automate(kAnalog, 0);
    h.Automate(kHiss, 0);
    h.Automate(kOversampling, 1);
    h.Automate(kRatio, s.ratio);
    h.Automate(kThreshold, s.thresholdDb);
    h.Automate(kAttack, s.attack);
    h.Automate(kRelease, s.release);
  }

  // The compressor's gain in dB at the end of each block of a -5 dBFS 1 kHz tone.
  std::vector<double> Play(double seconds)
  {
    std::vector<double> gains;
    const auto blocks = static_cast<int>(seconds * kRate / kBlock);
    std::vector<double> left(kBlock), right(kBlock);
    for (int b = 0; b < blocks; ++b)
    {
      for (int i = 0; i < kBlock; ++i)
        left[static_cast<std::size_t>(i)] = Decibels::lin(-5.0) * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                                           static_cast<double>(at++) / kRate);
      h.Process(left, right);
      gains.push_back(Decibels::LevelDb(h.plugin->Compressor(0).CurrentGain()));
    }
    return gains;
  }

  Harness h;
  long long at = 0;
};

struct Band
{
  double low;
  double high;
};

// The band a steady tone's gain moves in (its ripple over the tone's cycles), settled.
Band SteadyBand(const Settings& s)
{
  Scene scene(s);
  const std::vector<double> gains = scene.Play(kSettleSeconds + 0.3);
  const auto last = gains.end() - static_cast<long>(0.3 * kRate / kBlock);
  return {*std::min_element(last, gains.end()), *std::max_element(last, gains.end())};
}

struct Move
{
  std::string what;
  Settings before;
  int param;
  double value;
};

std::vector<Move> Moves()
{
  std::vector<Move> moves;
  for (const int release : {0, 3, kAutoRelease})
  {
    const std::string at = std::string(", release ") + std::to_string(release);
    const auto with = [release](int ratio, double thresholdDb, int attack) {
      return Settings{ratio, thresholdDb, attack, release};
    };
    moves.push_back({"ratio 4 to 10" + at, with(1, -30, 2), kRatio, 2});
    moves.push_back({"ratio 10 to 2" + at, with(2, -30, 2), kRatio, 0});
    moves.push_back({"threshold -30 to -40" + at, with(1, -30, 2), kThreshold, -40});
    moves.push_back({"threshold -40 to -30" + at, with(1, -40, 2), kThreshold, -30});
    moves.push_back({"attack 1ms to .1ms" + at, with(1, -30, 2), kAttack, 0});
    if (release != kAutoRelease)
    {
      moves.push_back({"ratio 2 to 4" + at, with(0, -30, 2), kRatio, 1});
      moves.push_back({"ratio 4 to 2" + at, with(1, -30, 2), kRatio, 0});
      moves.push_back({"ratio 10 to 4" + at, with(2, -30, 2), kRatio, 1});
      moves.push_back({"release to Auto" + at, with(1, -30, 2), kRelease, kAutoRelease});
    }
  }
  moves.push_back({"release .1s to 1.2s", Settings{1, -30, 2, 0}, kRelease, 3});
  moves.push_back({"release 1.2s to .1s", Settings{1, -30, 2, 3}, kRelease, 0});
  moves.push_back({"release Auto to .1s", Settings{1, -30, 2, kAutoRelease}, kRelease, 0});
  return moves;
}

TEST(SettingMoves, TheGainGoesFromTheOldSteadyValueToTheNewOneWithoutAHoleOrABurst)
{
  for (const Move& move : Moves())
  {
    SCOPED_TRACE(move.what);
    Settings after = move.before;
    if (move.param == kRatio)
      after.ratio = static_cast<int>(move.value);
    else if (move.param == kThreshold)
      after.thresholdDb = move.value;
    else if (move.param == kAttack)
      after.attack = static_cast<int>(move.value);
    else
      after.release = static_cast<int>(move.value);
    const Band old = SteadyBand(move.before);
    const Band wanted = SteadyBand(after);

    Scene scene(move.before);
    scene.Play(kSettleSeconds);
    scene.h.Automate(move.param, move.value);
    const bool falls = wanted.high < old.low;
    const double carrying =
        falls ? AttackSeconds(after.attack, after.release) : kReleaseSeconds[after.release];
    const std::vector<double> gains = scene.Play(5.0 * carrying + 0.1);

    const double lowest = std::min(old.low, wanted.low) - 1.0;
    const double highest = std::max(old.high, wanted.high) + 1.0;
    const auto settledFrom = static_cast<std::size_t>(5.0 * carrying * kRate / kBlock);
    for (std::size_t b = 0; b < gains.size(); ++b)
    {
      ASSERT_GE(gains[b], lowest) << "block " << b << " after the move";
      ASSERT_LE(gains[b], highest) << "block " << b << " after the move";
      if (b >= settledFrom)
      {
        ASSERT_GE(gains[b], wanted.low - 1.0) << "block " << b << " after the move";
        ASSERT_LE(gains[b], wanted.high + 1.0) << "block " << b << " after the move";
      }
    }
  }
}
} // namespace

// Automatic gain learns its trim block by block and the host sees the trim follow block by block, but the
// samples hear it glide: on a steady tone no sample's gain differs from the last one's by more than 0.1 dB
// at any block size, and the trim settles where the meter's learning takes it. The tone is a sine on the
// left and a cosine on the right: the trims act on both alike and the rest of the chain (the compressor
// out, the analog stages off) is the same filter on each, so the output's amplitude is the length of the
// pair, sample by sample.
TEST(SettingMoves, AutomaticGainsTrimGlidesWithoutAStepAtEveryBlockSize)
{
  constexpr double kHz = 750.0;
  std::vector<double> settledTrims;
  for (const int block : {64, 512, 4096})
  {
    SCOPED_TRACE(block);
    Harness h(kRate, block);
    h.Automate(kCompIn, 0);
    h.Automate(kAnalog, 0);
    h.Automate(kHiss, 0);
    h.Automate(kLinkIO, 1); // the output trim follows, and glides as well
    h.Automate(kAutoGain, 1);
    const auto frames = static_cast<std::size_t>(4.0 * kRate);
    std::vector<double> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
      const double phase = 2.0 * std::numbers::pi * kHz * static_cast<double>(i) / kRate;
      left[i] = Decibels::lin(-30.0) * std::sin(phase);
      right[i] = Decibels::lin(-30.0) * std::cos(phase);
    }
    h.Render(left, right, block);

    // From 5 ms on, once the oversampler's and the blockers' start has passed.
    double steepest = 0.0;
    for (std::size_t n = 240; n + 1 < frames; ++n)
      steepest = std::max(steepest, std::fabs(Decibels::LevelDb(std::hypot(left[n + 1], right[n + 1])) -
                                              Decibels::LevelDb(std::hypot(left[n], right[n]))));
    EXPECT_LE(steepest, 0.1);

    const double trim = Value(*h.plugin, kInputTrim);
    EXPECT_NEAR(trim, Decibels::LevelDb(h.plugin->InputMeter().TargetGain()), 0.05);
    EXPECT_NEAR(Value(*h.plugin, kOutputTrim), -trim, 0.1);
    settledTrims.push_back(trim);
  }
  EXPECT_NEAR(settledTrims[0], settledTrims[1], 0.05);
  EXPECT_NEAR(settledTrims[0], settledTrims[2], 0.05);
}
