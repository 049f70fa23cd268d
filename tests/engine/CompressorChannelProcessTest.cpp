#include "engine/CompressorChannel.h"
#include "engine/Decibels.h"

#include "tests/engine/CompressorReference.h"
#include "tests/support/BlockSplits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
// Without a rate the channel is left as constructed, without one.
CompressorChannel MakeChannel(std::optional<int> rate, double thresholdDb, int ratio, int attack, int release)
{
  CompressorChannel channel;
  if (rate)
    channel.SetSampleRate(*rate);
  channel.SetThreshold(thresholdDb);
  channel.SetRatio(ratio);
  channel.SetRelease(release);
  channel.SetAttack(attack);
  return channel;
}

std::vector<double> Sine(double amplitude, double hz, int rate, int count)
{
  std::vector<double> out(count);
  for (int i = 0; i < count; ++i)
  {
    out[i] = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
  }
  return out;
}

void Append(std::vector<double>& to, const std::vector<double>& what)
{
  to.insert(to.end(), what.begin(), what.end());
}

// A programme that visits every region of the detector and the curve: silence, steps, tones and noise from
// below the knee start to well above full scale, with both signs and abrupt changes.
std::vector<double> Programme(int rate)
{
  std::vector<double> out(rate / 100, 0.0);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (double amplitude : {0.002, 0.02, 0.1, 0.39, 0.41, 1.0, 3.0})
  {
    Append(out, std::vector<double>(rate / 200, amplitude));
    Append(out, std::vector<double>(rate / 400, -amplitude));
    Append(out, Sine(amplitude, 997.0, rate, rate / 100));
    for (int i = 0; i < rate / 100; ++i)
    {
      out.push_back(amplitude * noise(random));
    }
    Append(out, std::vector<double>(rate / 300, 0.0));
  }
  return out;
}

double RelativeDifference(double a, double b)
{
  if (a == b)
  {
    return 0.0;
  }
  return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
}

TEST(CompressorChannelProcess, StaysWithin1e12OfTheExactFormulasEverywhere)
{
  constexpr int kRate = 48000;
  const std::vector<double> input = Programme(kRate);
  for (double threshold : {-50.0, -20.0, 0.0})
  {
    for (int ratio = 0; ratio < 3; ++ratio)
    {
      for (int attack = 0; attack < 6; ++attack)
      {
        for (int release = 0; release < 5; ++release)
        {
          CompressorChannel channel = MakeChannel(kRate, threshold, ratio, attack, release);
          reference::Compressor exact(reference::TableSettings(kRate, threshold, ratio, attack, release));
          std::vector<double> output = input;
          channel.Process(output.data(), static_cast<int>(output.size()));
          double worst = 0.0;
          size_t worstAt = 0;
          for (size_t i = 0; i < input.size(); ++i)
          {
            const double difference = RelativeDifference(output[i], exact.Process(input[i]));
            if (difference > worst)
            {
              worst = difference;
              worstAt = i;
            }
          }
          EXPECT_LE(worst, 1e-12) << "threshold " << threshold << " ratio " << ratio << " attack " << attack
                                  << " release " << release << " at sample " << worstAt;
          EXPECT_LE(RelativeDifference(channel.MinGain(), exact.minGain), 1e-12);
        }
      }
    }
  }
}

// With the input silent, both envelopes are 0 and the curve sees the threshold itself: inside the knee,
// half its width above the lower bound.
TEST(CompressorChannelProcess, SilenceSettlesInsideTheKnee)
{
  for (int ratio = 0; ratio < 3; ++ratio)
  {
    for (double threshold : {-50.0, -18.0, 0.0})
    {
      CompressorChannel channel = MakeChannel(44100, threshold, ratio, 0, 0);
      std::vector<double> silence(64, 0.0);
      channel.Process(silence.data(), 64);
      const auto& row = reference::kRatioRows[ratio];
      const double expected = std::pow(10.0, -row.exponent * (1 - 1 / row.ratio) * row.kneeWidthDb / 160);
      EXPECT_NEAR(channel.CurrentGain(), expected, 1e-10) << ratio << " " << threshold;
      EXPECT_EQ(silence, std::vector<double>(64, 0.0));
    }
  }
}

// Levels read no lower than -180 dB, so with the threshold below that silence takes the curve's gain at
// -180 dB: inside the knee where the knee reaches it, else on the straight part above the threshold.
TEST(CompressorChannelProcess, SilenceBelowTheLevelFloorTakesTheCurvesGainAtTheFloor)
{
  constexpr double kFloorDb = -180.0;
  for (int ratio = 0; ratio < 3; ++ratio)
  {
    const auto& row = reference::kRatioRows[ratio];
    const double slope = 1 - 1 / row.ratio;
    for (double threshold : {-180.5, -183.0, -200.0, -300.0})
    {
      CompressorChannel channel = MakeChannel(44100, threshold, ratio, 0, 0);
      std::vector<double> silence(64, 0.0);
      channel.Process(silence.data(), 64);
      const double lower = threshold - row.kneeWidthDb / 2;
      const double curveDb = kFloorDb < threshold + row.kneeWidthDb / 2
                                 ? -slope * (kFloorDb - lower) * (kFloorDb - lower) / (2 * row.kneeWidthDb)
                                 : (threshold - kFloorDb) * slope;
      const double expected = std::exp(row.exponent * curveDb * Decibels::k);
      EXPECT_NEAR(channel.CurrentGain(), expected, 1e-12 * expected) << ratio << " " << threshold;
    }
  }
}

// The gain that a constant input settles at, from the closed forms: g = F(g), where F is the curve raised
// to the ratio's power at the envelope |x g| tanh(50 |x g|) - knee start, plus the threshold. F falls as g
// grows, so g - F(g) has one root in [0, 1].
double SettledGain(const reference::Settings& s, double x)
{
  const double kneeStart = std::pow(10.0, (s.thresholdDb - s.kneeWidthDb / 2) / 20);
  const double thresholdLin = std::pow(10.0, s.thresholdDb / 20);
  auto f = [&](double g)
  {
    const double d = std::fabs(x * g);
    const double envelope = std::max(0.0, d * std::tanh(50 * d) - kneeStart);
    const double levelDb = 20 * std::log10(envelope + thresholdLin);
    return std::pow(
        10.0, s.exponent * reference::CurveDb(levelDb, s.thresholdDb, s.kneeWidthDb, 1 - 1 / s.ratio) / 20);
  };
  double low = 0.0;
  double high = 1.0;
  for (int i = 0; i < 200; ++i)
  {
    const double mid = 0.5 * (low + high);
    (mid - f(mid) < 0 ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The envelope that a constant input x settles at, given the settled gain.
double SettledEnvelope(const reference::Settings& s, double x, double gain)
{
  const double kneeStart = std::pow(10.0, (s.thresholdDb - s.kneeWidthDb / 2) / 20);
  const double d = std::fabs(x * gain);
  return std::max(0.0, d * std::tanh(50 * d) - kneeStart);
}

double GainForEnvelope(const reference::Settings& s, double envelope)
{
  const double levelDb = 20 * std::log10(envelope + std::pow(10.0, s.thresholdDb / 20));
  return std::pow(10.0, s.exponent *
                            reference::CurveDb(levelDb, s.thresholdDb, s.kneeWidthDb, 1 - 1 / s.ratio) / 20);
}

// A constant input switched on and off: the gain falls at a pace set by the attack, settles where the
// closed form says, and after the input stops recovers exactly along the release poles' decay.
TEST(CompressorChannelProcess, StepResponseFallsWithTheAttackAndRecoversAlongTheRelease)
{
  constexpr int kRate = 16000;
  constexpr double kThreshold = -20.0;
  constexpr double kLevel = 0.5;
  constexpr int kOn = 3 * kRate;
  constexpr int kOff = kRate;

  for (int ratio = 0; ratio < 3; ++ratio)
  {
    for (int release = 0; release < 5; ++release)
    {
      int previousFallTime = -1;
      for (int attack = 0; attack < 6; ++attack)
      {
        SCOPED_TRACE(testing::Message()
                     << "ratio " << ratio << " attack " << attack << " release " << release);
        CompressorChannel channel = MakeChannel(kRate, kThreshold, ratio, attack, release);
        const reference::Settings s = reference::TableSettings(kRate, kThreshold, ratio, attack, release);
        const reference::Compressor poles(s);
        const double silentGain = GainForEnvelope(s, 0.0);
        const double settledGain = SettledGain(s, kLevel);
        ASSERT_LT(settledGain, silentGain * 0.5);

        int fallTime = -1;
        for (int n = 0; n < kOn; ++n)
        {
          double x = kLevel;
          channel.Process(&x, 1);
          if (fallTime < 0 &&
              channel.CurrentGain() <= silentGain - (silentGain - settledGain) * (1 - std::exp(-1.0)))
          {
            fallTime = n;
          }
        }
        EXPECT_GT(fallTime, previousFallTime) << "a longer attack must bring the gain down more slowly";
        previousFallTime = fallTime;

        // Automatic release recovers over seconds, so its envelopes have not settled at the end of the step:
        // the decay then starts from where they are.
        double main0 = SettledEnvelope(s, kLevel, settledGain);
        double slow0 = main0;
        if (s.autoRelease)
        {
          main0 = channel.MainFollower().state;
          slow0 = channel.SlowFollower().state;
        }
        else
        {
          EXPECT_NEAR(channel.CurrentGain(), settledGain, 1e-9 * settledGain);
        }
        for (int n = 1; n <= kOff; ++n)
        {
          double x = 0.0;
          channel.Process(&x, 1);
          const double main = main0 * std::pow(poles.mainRelease, n);
          const double slow = slow0 * std::pow(poles.slowRelease, n);
          const double e = s.autoRelease ? s.blend * main + (1 - s.blend) * slow : main;
          const double expected = GainForEnvelope(s, e);
          ASSERT_NEAR(channel.CurrentGain(), expected, 1e-9 * expected)
              << "sample " << n << " after the step";
        }
      }
    }
  }
}

// A steady tone settles at a gain that rides the tone's envelope; it must match, sample by sample, what the
// formulas give, and a louder tone must be held down harder.
TEST(CompressorChannelProcess, SteadySineSettlesWhereTheFormulasSay)
{
  constexpr int kRate = 96000;
  constexpr double kThreshold = -24.0;
  for (int release : {2, 4})
  {
    for (int ratio = 0; ratio < 3; ++ratio)
    {
      double previousMeanGain = 2.0;
      for (double levelDb : {-30.0, -18.0, -6.0, 0.0})
      {
        SCOPED_TRACE(testing::Message()
                     << "release " << release << " ratio " << ratio << " level " << levelDb);
        CompressorChannel channel = MakeChannel(kRate, kThreshold, ratio, 3, release);
        reference::Compressor exact(reference::TableSettings(kRate, kThreshold, ratio, 3, release));
        std::vector<double> tone = Sine(std::pow(10.0, levelDb / 20), 1000.0, kRate, kRate);
        const std::vector<double> input = tone;
        channel.Process(tone.data(), static_cast<int>(tone.size()));

        double meanGain = 0.0;
        int counted = 0;
        for (size_t i = 0; i < input.size(); ++i)
        {
          const double expected = exact.Process(input[i]);
          ASSERT_NEAR(tone[i], expected, 1e-12 * std::fabs(expected)) << "sample " << i;
          if (i >= input.size() - kRate / 10)
          {
            meanGain += exact.gain;
            ++counted;
          }
        }
        meanGain /= counted;
        EXPECT_NEAR(channel.CurrentGain(), exact.gain, 1e-12 * exact.gain);
        EXPECT_LT(meanGain, previousMeanGain);
        previousMeanGain = meanGain;
      }
    }
  }
}

// The slow envelope keeps running while a fixed release is chosen, so returning to automatic release picks
// up where the programme has brought it, not where it was left; at each switch both envelopes move alike
// so that the gain does not jump.
TEST(CompressorChannelProcess, SlowEnvelopeKeepsRunningOutsideAutomaticRelease)
{
  constexpr int kRate = 48000;
  const std::vector<double> input = Programme(kRate);
  const size_t third = input.size() / 3;
  CompressorChannel channel = MakeChannel(kRate, -30.0, 1, 2, 4);
  reference::Compressor exact(reference::TableSettings(kRate, -30.0, 1, 2, 4));
  std::vector<double> output = input;
  for (int part = 0; part < 3; ++part)
  {
    const int release = part == 1 ? 1 : 4;
    channel.SetRelease(release);
    exact.Move(reference::TableSettings(kRate, -30.0, 1, 2, release));
    for (size_t i = part * third; i < (part + 1) * third; ++i)
    {
      channel.Process(&output[i], 1);
      ASSERT_NEAR(output[i], exact.Process(input[i]), 1e-12 * std::fabs(output[i]))
          << "part " << part << " " << i;
    }
  }
}

TEST(CompressorChannelProcess, RandomBlockSplitsGiveTheSameSamples)
{
  constexpr int kRate = 44100;
  const std::vector<double> input = Programme(kRate);
  for (int release : {1, 4})
  {
    CompressorChannel whole = MakeChannel(kRate, -30.0, 2, 1, release);
    std::vector<double> expected = input;
    whole.Process(expected.data(), static_cast<int>(expected.size()));

    CompressorChannel split = MakeChannel(kRate, -30.0, 2, 1, release);
    std::vector<double> actual = input;
    tarvik::test::ForEachRandomBlock(actual.size(), 11,
                                     [&](std::size_t start, std::size_t length)
                                     {
                                       split.Process(actual.data() + start, static_cast<int>(length));
                                       split.Process(actual.data() + start,
                                                     -3);         // a negative count does nothing
                                       split.Process(nullptr, 5); // nor does a missing buffer
                                     },
                                     {0, 700});
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(split.CurrentGain(), whole.CurrentGain());
    EXPECT_EQ(split.MinGain(), whole.MinGain());
  }
}

// The stereo entry point runs two channels side by side; on every path the processor supports, each channel
// must give exactly its own Process's samples, split into random blocks. The two sides differ in settings
// and in signal, so that one lane is often in the rectifier's rounded corner, above it or below the knee
// while the other is elsewhere; bad samples reach one side at a time; a ratio far beyond the table's drives
// the gain's exponent below the range of the inline exponential; a threshold whose linear value is
// infinite takes the level above the range of the inline logarithm. A channel without a rate (never set, 0,
// or below 0, which acts as 0) does not smooth, so its gain can rise from 0 to near 1 in one sample, while
// the other lane, with or without a rate, still needs the rectifier; a threshold below the level floor puts
// the knee where the curve reads the floor.
TEST(CompressorChannelProcess, StereoGivesEachChannelExactlyItsOwnSamplesOnEveryPath)
{
  static constexpr int kRate = 96000;
  std::vector<double> left = Programme(kRate);
  std::vector<double> right(left.rbegin(), left.rend());
  for (double& x : right)
    x *= 0.7;
  const std::size_t n = left.size();
  left[n / 5] = std::numeric_limits<double>::quiet_NaN();
  right[n / 4] = std::numeric_limits<double>::infinity();
  left[n / 3] = 1e300;
  right[n / 2] = -std::numeric_limits<double>::max();

  struct Sides
  {
    const char* name;
    std::function<CompressorChannel()> left;
    std::function<CompressorChannel()> right;
  };
  const std::vector<Sides> cases{
      {"main envelope alone", [] { return MakeChannel(kRate, -30.0, 2, 1, 0); },
       [] { return MakeChannel(kRate, -12.0, 0, 4, 4); }},
      {"blended envelope on the left only", [] { return MakeChannel(kRate, -30.0, 2, 1, 4); },
       [] { return MakeChannel(kRate, -12.0, 0, 4, 0); }},
      {"ratio far beyond the table's",
       []
       {
         CompressorChannel c = MakeChannel(kRate, -40.0, 1, 0, 1);
         c.SetRatioValue(1e6);
         return c;
       },
       [] { return MakeChannel(kRate, -6.0, 1, 5, 2); }},
      {"threshold beyond the largest level", [] { return MakeChannel(kRate, 7000.0, 1, 0, 1); },
       [] { return MakeChannel(kRate, -20.0, 2, 3, 4); }},
      {"thresholds beyond the largest level on both sides", [] { return MakeChannel(kRate, 1e300, 0, 2, 4); },
       [] { return MakeChannel(kRate, 6166.0, 2, 1, 0); }},
      {"no rate, a steep ratio set by value and a threshold near -150 dB",
       []
       {
         CompressorChannel c = MakeChannel(std::nullopt, -150.0, 1, 1, 0);
         c.SetRatioValue(100.0);
         return c;
       },
       [] { return MakeChannel(kRate, -20.0, 2, 3, 4); }},
      {"rate 0 and a rate below 0, steep ratios set by value",
       []
       {
         CompressorChannel c = MakeChannel(0, -149.5, 2, 0, 4);
         c.SetRatioValue(60.0);
         return c;
       },
       []
       {
         CompressorChannel c = MakeChannel(-44100, -150.5, 0, 2, 0);
         c.SetRatioValue(40.0);
         return c;
       }},
      {"no rate and a rate below 0 with table settings",
       [] { return MakeChannel(std::nullopt, -30.0, 2, 1, 4); },
       [] { return MakeChannel(-44100, -12.0, 0, 4, 1); }},
      {"thresholds below the level floor, with and without a rate",
       [] { return MakeChannel(kRate, -200.0, 1, 0, 1); },
       [] { return MakeChannel(std::nullopt, -1000.0, 2, 3, 4); }},
  };
  using Path = CompressorChannel::StereoPath;
  for (const Sides& sides : cases)
  {
    CompressorChannel monoLeft = sides.left();
    CompressorChannel monoRight = sides.right();
    std::vector<double> expectedLeft = left;
    std::vector<double> expectedRight = right;
    monoLeft.Process(expectedLeft.data(), static_cast<int>(n));
    monoRight.Process(expectedRight.data(), static_cast<int>(n));

    for (Path path : {Path::Portable, Path::Sse2, Path::Avx2})
    {
      if (!CompressorChannel::Supports(path))
        continue;
      SCOPED_TRACE(std::string(sides.name) + ", path " + std::to_string(static_cast<int>(path)));
      CompressorChannel stereoLeft = sides.left();
      CompressorChannel stereoRight = sides.right();
      std::vector<double> actualLeft = left;
      std::vector<double> actualRight = right;
      tarvik::test::ForEachRandomBlock(n, 5,
                                       [&](std::size_t start, std::size_t length)
                                       {
                                         CompressorChannel::ProcessStereo(
                                             path, stereoLeft, stereoRight, actualLeft.data() + start,
                                             actualRight.data() + start, static_cast<int>(length));
                                       });
      EXPECT_EQ(actualLeft, expectedLeft);
      EXPECT_EQ(actualRight, expectedRight);
      EXPECT_EQ(stereoLeft.MinGain(), monoLeft.MinGain());
      EXPECT_EQ(stereoRight.MinGain(), monoRight.MinGain());
      EXPECT_EQ(stereoLeft.CurrentGain(), monoLeft.CurrentGain());
      EXPECT_EQ(stereoRight.CurrentGain(), monoRight.CurrentGain());
      EXPECT_EQ(stereoLeft.MainFollower().state, monoLeft.MainFollower().state);
      EXPECT_EQ(stereoRight.SlowFollower().state, monoRight.SlowFollower().state);
    }
  }
  EXPECT_TRUE(CompressorChannel::Supports(CompressorChannel::BestStereoPath()));
}

TEST(CompressorChannelProcess, CurrentGainIsTheLastSamplesGainAndMinGainTheSmallestSinceConstruction)
{
  constexpr int kRate = 48000;
  CompressorChannel channel = MakeChannel(kRate, -20.0, 1, 0, 0);
  reference::Compressor exact(reference::TableSettings(kRate, -20.0, 1, 0, 0));
  std::vector<double> block = Sine(1.0, 300.0, kRate, 4800);
  Append(block, std::vector<double>(kRate, 0.0));
  for (double& x : block)
  {
    exact.Process(x);
  }
  channel.Process(block.data(), static_cast<int>(block.size()));
  EXPECT_NEAR(channel.CurrentGain(), exact.gain, 1e-12);
  EXPECT_NEAR(channel.MinGain(), exact.minGain, 1e-12);
  EXPECT_LT(channel.MinGain(), 0.5 * channel.CurrentGain());
  EXPECT_NEAR(channel.MinGainDb(), 20 * std::log10(exact.minGain), 1e-9);

  channel.ResetMinGain();
  EXPECT_EQ(channel.MinGain(), 1.0);
  double x = 0.0;
  channel.Process(&x, 1);
  EXPECT_EQ(channel.MinGain(), channel.CurrentGain());
}

// A non-finite sample is heard, and passed on, as silence: everything is as if a zero had been there.
TEST(CompressorChannelProcess, NonFiniteSamplesAreSilence)
{
  constexpr int kRate = 48000;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> clean = Sine(0.8, 440.0, kRate, 4000);
  std::vector<double> dirty = clean;
  const size_t positions[] = {100, 101, 2000, 3333};
  const double bad[] = {std::nan(""), inf, -inf, -std::nan("")};
  for (size_t i = 0; i < 4; ++i)
  {
    clean[positions[i]] = 0.0;
    dirty[positions[i]] = bad[i];
  }
  for (int release : {0, 4})
  {
    CompressorChannel a = MakeChannel(kRate, -30.0, 2, 0, release);
    CompressorChannel b = MakeChannel(kRate, -30.0, 2, 0, release);
    std::vector<double> outClean = clean;
    std::vector<double> outDirty = dirty;
    a.Process(outClean.data(), static_cast<int>(outClean.size()));
    b.Process(outDirty.data(), static_cast<int>(outDirty.size()));
    EXPECT_EQ(outDirty, outClean);
    EXPECT_EQ(a.CurrentGain(), b.CurrentGain());
  }
}
} // namespace

// A ratio set by value takes its gain tables (or, where a table cannot hold the gain, the logarithm, the
// curve and the exponential) at the time it is set: steep and gentle ratios, exponents up to 30, across
// every table knee, held to the same bound as the table ratios.
TEST(CompressorChannelProcess, RatiosSetByValueStayWithin1e12OfTheExactFormulas)
{
  constexpr int kRate = 48000;
  const std::vector<double> input = Programme(kRate);
  for (int knee = 0; knee < 3; ++knee)
  {
    for (double ratio : {1.25, 3.0, 7.5, 25.0})
    {
      for (double threshold : {-50.0, -20.0, 0.0})
      {
        for (int release : {1, 4})
        {
          CompressorChannel channel = MakeChannel(kRate, threshold, knee, 2, release);
          channel.SetRatioValue(ratio);
          reference::Settings s = reference::TableSettings(kRate, threshold, knee, 2, release);
          s.ratio = ratio;
          s.exponent = static_cast<int>(std::trunc(ratio * 1.2));
          reference::Compressor exact(s);
          std::vector<double> output = input;
          channel.Process(output.data(), static_cast<int>(output.size()));
          double worst = 0.0;
          for (size_t i = 0; i < input.size(); ++i)
          {
            worst = std::max(worst, RelativeDifference(output[i], exact.Process(input[i])));
          }
          EXPECT_LE(worst, 1e-12) << "knee of ratio " << knee << ", ratio " << ratio << ", threshold "
                                  << threshold << ", release " << release;
        }
      }
    }
  }
}
