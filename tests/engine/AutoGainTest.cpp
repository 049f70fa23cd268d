#include "engine/AutoGainVU.h"
#include "engine/Decibels.h"
#include "tests/support/BlockSplits.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
constexpr double kPeakScale = 1.566751070108135;
constexpr double kOffsetDb = 18.0;
constexpr double kK = Decibels::k;

double Db(double x)
{
  return 20 * std::log10(x);
}
double FromDb(double dB)
{
  return std::pow(10.0, dB / 20);
}
// The ballistic pole: 60 dB down after 300 ms.
double VuPole(int rate)
{
  return std::pow(10.0, -3.0 / (0.3 * rate));
}
double SmootherPole(int rate)
{
  return std::exp(-1.0 / (0.6 * rate));
}

// Step response of the peak follower followed by the VU follower (two equal one-poles) after n + 1 frames of
// a unit input, starting from rest.
double VuStep(double c, int n)
{
  const double cn = std::pow(c, n + 1);
  return 1 - cn - (n + 1) * (1 - c) * cn;
}

// Reading of a meter at rest after `frames` frames of a constant input of magnitude a.
double DcReadingDb(int rate, double a, int frames)
{
  return Db(a * kPeakScale * VuStep(VuPole(rate), frames - 1)) + kOffsetDb;
}

class Buffers
{
public:
  Buffers(int channels, int frames) : data(channels, std::vector<double>(frames, 0.0)), pointers(channels)
  {
    for (int c = 0; c < channels; ++c)
    {
      pointers[c] = data[c].data();
    }
  }
  static Buffers Constant(int channels, int frames, double value)
  {
    Buffers b(channels, frames);
    for (auto& channel : b.data)
    {
      channel.assign(frames, value);
    }
    return b;
  }
  int Frames() const { return static_cast<int>(data[0].size()); }
  double* const* Pointers() { return pointers.data(); }

  std::vector<std::vector<double>> data;

private:
  std::vector<double*> pointers;
};

// A meter prepared for rate, its learning started from heardGain.
AutoGainVU PreparedMeter(int rate, int channels = 2, double heardGain = 1.0)
{
  AutoGainVU meter;
  meter.gateLevel = -60.0;
  meter.numChannels = channels;
  meter.Prepare(rate, heardGain);
  return meter;
}

void Feed(AutoGainVU& meter, Buffers& block)
{
  meter.Process(block.Pointers(), block.Frames());
}

TEST(AutoGainVU, ConstructionDefinesEveryReading)
{
  AutoGainVU meter;
  EXPECT_EQ(meter.targetLevel, 0.0); // the "0VU" target
  EXPECT_EQ(meter.gateLevel, -120.0);
  EXPECT_EQ(meter.GetLevel(), -120.0);
  EXPECT_EQ(meter.CurrentGain(), 1.0);
  EXPECT_EQ(meter.TargetGain(), 1.0);
  EXPECT_EQ(meter.PeakLevel(), -100.0);
  EXPECT_EQ(meter.SampleRate(), 44100);
  EXPECT_EQ(meter.numChannels, 0);
  EXPECT_EQ(meter.levelOffsetDb, 18.0);
  EXPECT_FALSE(meter.alwaysLearn);
  EXPECT_FALSE(meter.applyGain);
}

TEST(AutoGainVU, PreparedPolesFallSixtyDecibelsInThreeHundredMilliseconds)
{
  for (int rate : {22050, 48000, 192000})
  {
    AutoGainVU meter = PreparedMeter(rate);
    EXPECT_NEAR(meter.PeakFollower().attackCoef, VuPole(rate), 1e-15);
    EXPECT_NEAR(meter.VuFollower().releaseCoef, VuPole(rate), 1e-15);
    EXPECT_NEAR(std::pow(meter.PeakFollower().releaseCoef, 0.3 * rate), 0.001, 1e-12);
    EXPECT_NEAR(meter.GainSmoother().attackCoef, SmootherPole(rate), 1e-15);
    EXPECT_NEAR(meter.GainSmoother().releaseCoef, SmootherPole(rate), 1e-15);
    EXPECT_EQ(meter.VuFollower().sampleRate, rate);
    EXPECT_EQ(meter.GainSmoother().sampleRate, rate);
  }
  AutoGainVU stopped;
  stopped.Prepare(-1);
  EXPECT_EQ(stopped.PeakFollower().attackCoef, 0.0);
  EXPECT_EQ(stopped.GainSmoother().attackCoef, 0.0);
}

// A steady tone reads at its average rectified value, raised by the peak scale, plus the offset: about
// 17.98 dB above the tone's peak whatever its level or pitch. (Exactly, the average of the sampled
// magnitudes counts, which for a few samples per period differs from 2/pi by up to about 0.01 dB.)
TEST(AutoGainVU, SteadySineReadsAFixedOffsetFromItsPeak)
{
  constexpr int kRate = 48000;
  constexpr int kBlock = 480;
  const double nominalOffsetDb = Db(kPeakScale * 2 / std::numbers::pi) + kOffsetDb;
  for (double peakDb : {-40.0, -12.0, 0.0})
  {
    for (double hz : {100.0, 1000.0, 5000.0})
    {
      SCOPED_TRACE(testing::Message() << peakDb << " dB at " << hz << " Hz");
      AutoGainVU meter = PreparedMeter(kRate);
      const double amplitude = FromDb(peakDb);
      double sumOfMagnitudes = 0.0;
      constexpr int kBlocks = 200;
      for (int block = 0; block < kBlocks; ++block)
      {
        Buffers b(2, kBlock);
        for (int f = 0; f < kBlock; ++f)
        {
          const double s = amplitude * std::sin(2 * std::numbers::pi * hz * (block * kBlock + f) / kRate);
          b.data[0][f] = s;
          b.data[1][f] = -0.5 * s; // the quieter channel never sets the frame's peak
          if (block >= kBlocks / 2)
          {
            sumOfMagnitudes += std::fabs(s);
          }
        }
        Feed(meter, b);
      }
      const double meanMagnitude = sumOfMagnitudes / (kBlocks / 2 * kBlock);
      EXPECT_NEAR(meter.GetLevel(), Db(kPeakScale * meanMagnitude) + kOffsetDb, 0.005);
      EXPECT_NEAR(meter.GetLevel() - peakDb, nominalOffsetDb, 0.02);
    }
  }
}

TEST(AutoGainVU, ConstantInputFollowsTheTwoPoleBallisticAndSettlesOnTime)
{
  constexpr int kRate = 8000;
  constexpr double kLevel = 0.25;
  AutoGainVU meter = PreparedMeter(kRate, 1);
  const double finalDb = Db(kLevel * kPeakScale) + kOffsetDb;

  // The frame at which the closed form first reads within 1 dB of the final level.
  int expectedSettle = 0;
  while (Db(VuStep(VuPole(kRate), expectedSettle)) < -1.0)
  {
    ++expectedSettle;
  }

  int settle = -1;
  for (int n = 0; n < kRate; ++n)
  {
    Buffers frame = Buffers::Constant(1, 1, n % 2 ? kLevel : -kLevel);
    Feed(meter, frame);
    ASSERT_NEAR(meter.GetLevel(), DcReadingDb(kRate, kLevel, n + 1), 1e-9) << n;
    if (settle < 0 && meter.GetLevel() >= finalDb - 1.0)
    {
      settle = n;
    }
  }
  EXPECT_EQ(settle, expectedSettle);
  EXPECT_GT(settle, kRate / 20) << "a VU ballistic takes tens of milliseconds";

  // Settled for long enough that both followers sit at the scaled input; then silence.
  for (int n = 0; n < 40; ++n)
  {
    Buffers b = Buffers::Constant(1, kRate, kLevel);
    Feed(meter, b);
  }
  const double settled = kLevel * kPeakScale;
  const int decay = static_cast<int>(0.3 * kRate);
  Buffers silence(1, decay);
  Feed(meter, silence);
  const double c = VuPole(kRate);
  EXPECT_NEAR(meter.PeakFollower().state, settled * 0.001, 1e-12);
  EXPECT_NEAR(meter.VuFollower().state, settled * std::pow(c, decay) * (1 + decay * (1 - c)), 1e-12);
  // The block's reading is its loudest frame: the first one of the silence.
  EXPECT_NEAR(meter.GetLevel(), Db(settled * c * (2 - c)) + kOffsetDb, 1e-9);
}

TEST(AutoGainVU, FramePeakIsTheLargestMagnitudeOfTheCountedChannels)
{
  constexpr int kRate = 44100;
  const double c = VuPole(kRate);
  const struct
  {
    int channels;
    double left, right, peak;
  } cases[] = {{2, -0.9, 0.1, 0.9}, {2, 0.1, -0.9, 0.9}, {1, 0.2, -0.9, 0.2}, {2, std::nan(""), 0.3, 0.3}};
  for (const auto& t : cases)
  {
    AutoGainVU meter = PreparedMeter(kRate, t.channels);
    Buffers frame(2, 1);
    frame.data[0][0] = t.left;
    frame.data[1][0] = t.right;
    Feed(meter, frame);
    EXPECT_NEAR(meter.PeakFollower().state, (1 - c) * t.peak * kPeakScale, 1e-15) << t.left << " " << t.right;
    EXPECT_NEAR(meter.GetLevel(), Db((1 - c) * (1 - c) * t.peak * kPeakScale) + kOffsetDb, 1e-9);
  }
}

TEST(AutoGainVU, NoChannelsOrNoFramesReadAsSilence)
{
  constexpr int kRate = 48000;
  AutoGainVU meter = PreparedMeter(kRate);
  meter.gateLevel = -200.0;
  Buffers loud = Buffers::Constant(2, 4800, 0.5);
  Feed(meter, loud);
  const double peak = meter.PeakFollower().state;
  const double currentGain = meter.CurrentGain();
  const double smoother = meter.GainSmoother().state;

  // No frames: the followers and the smoother stand still and the level reads the floor plus the offset.
  // The learn rule still runs, but the floor is no new peak.
  const double learned = meter.TargetGain();
  Buffers empty(2, 0);
  Feed(meter, empty);
  EXPECT_NEAR(meter.GetLevel(), -162.0, 1e-9);
  EXPECT_EQ(meter.PeakFollower().state, peak);
  EXPECT_EQ(meter.CurrentGain(), currentGain);
  EXPECT_EQ(meter.GainSmoother().state, smoother);
  EXPECT_EQ(meter.TargetGain(), learned);

  // No channels: the peak follower falls as in silence.
  meter.numChannels = 0;
  Feed(meter, loud);
  EXPECT_NEAR(meter.PeakFollower().state, peak * std::pow(VuPole(kRate), 4800), 1e-12);
  meter.numChannels = 2;
  meter.Process(nullptr, 10); // missing buffers count as no channels
  EXPECT_NEAR(meter.PeakFollower().state, peak * std::pow(VuPole(kRate), 4810), 1e-12);
}

// A block of no frames still reads a level (the floor plus the offset) and runs the learn rule on it, but
// leaves the smoother and the current gain alone.
TEST(AutoGain, ZeroFramesStillReadAndLearnButDoNotSmooth)
{
  AutoGainVU meter = PreparedMeter(48000);
  Buffers empty(2, 0);
  Feed(meter, empty);
  EXPECT_NEAR(meter.GetLevel(), -162.0, 1e-9);
  EXPECT_EQ(meter.TargetGain(), 1.0) << "the floor is below the restart's peak and the plug-in's gate";

  meter.levelOffsetDb = 90.0; // the floor now reads -90 dB: above the restart's peak of -100
  meter.gateLevel = -120.0;
  Feed(meter, empty);
  EXPECT_NEAR(meter.PeakLevel(), -90.0, 1e-9);
  EXPECT_EQ(meter.TargetGain(), std::exp(30 * kK)) << "90 dB short of the target learns the +30 dB limit";
  EXPECT_EQ(meter.CurrentGain(), 1.0);
  EXPECT_EQ(meter.GainSmoother().state, 1.0);
}

struct LearnCase
{
  double amplitude;
  double targetLevel;
  int frames;
  double heardGain = 1.0; // the gain the samples heard at the restart
};

// One block of a constant input after a restart: the level is the ballistic's closed form, the learned gain
// brings it to the target (at most +30 dB), and the smoother has moved from the gain heard at the restart
// toward it with its 600 ms time constant.
TEST(AutoGain, LearnsTheGainThatBringsANewPeakToTheTarget)
{
  constexpr int kRate = 48000;
  const LearnCase cases[] = {{0.1, 0.0, 4800},        {0.1, 3.0, 4800},   {1.0, 0.0, 4800},
                             {1.0, 2.0, 28800},       {0.03, 1.0, 28800}, {0.001, 3.0, 4800},
                             {0.5, 0.0, 480},         {0.2, 0.0, 3 * kRate}, {0.1, 0.0, 4800, 0.25},
                             {0.001, 3.0, 4800, 8.0}, {1.0, 0.0, 480, 2.0}};
  for (const LearnCase& t : cases)
  {
    SCOPED_TRACE(testing::Message() << t.amplitude << " to " << t.targetLevel << " over " << t.frames << " from "
                                    << t.heardGain);
    AutoGainVU meter = PreparedMeter(kRate, 2, t.heardGain);
    meter.targetLevel = t.targetLevel;
    Buffers block = Buffers::Constant(2, t.frames, t.amplitude);
    Feed(meter, block);

    const double level = DcReadingDb(kRate, t.amplitude, t.frames);
    ASSERT_GE(level, -60.0);
    EXPECT_NEAR(meter.GetLevel(), level, 1e-9);
    EXPECT_EQ(meter.PeakLevel(), meter.GetLevel());
    const double learned = std::min(FromDb(t.targetLevel - level), FromDb(30.0));
    EXPECT_NEAR(meter.TargetGain(), learned, 1e-9 * learned);
    const double smoothed = learned + (t.heardGain - learned) * std::pow(SmootherPole(kRate), t.frames);
    EXPECT_NEAR(meter.CurrentGain(), smoothed, 1e-9 * std::max(learned, t.heardGain));
    EXPECT_EQ(meter.CurrentGain(), meter.GainSmoother().state);
  }

  // 600 ms in, the smoother has covered 1 - 1/e of the way.
  AutoGainVU meter = PreparedMeter(kRate);
  Buffers block = Buffers::Constant(2, static_cast<int>(0.6 * kRate), 0.1);
  Feed(meter, block);
  EXPECT_NEAR((meter.CurrentGain() - 1.0) / (meter.TargetGain() - 1.0), 1 - std::exp(-1.0), 1e-10);
}

TEST(AutoGain, LearnsAtTheGateButNotBelowIt)
{
  Buffers quiet = Buffers::Constant(2, 2400, 0.0004);
  AutoGainVU probe = PreparedMeter(48000);
  probe.gateLevel = -200.0;
  Feed(probe, quiet);
  const double level = probe.GetLevel();

  AutoGainVU atGate = PreparedMeter(48000);
  atGate.gateLevel = level;
  Feed(atGate, quiet);
  EXPECT_EQ(atGate.PeakLevel(), level);
  EXPECT_NE(atGate.TargetGain(), 1.0);

  AutoGainVU belowGate = PreparedMeter(48000);
  belowGate.gateLevel = std::nextafter(level, 0.0);
  Feed(belowGate, quiet);
  EXPECT_EQ(belowGate.PeakLevel(), -100.0);
  EXPECT_EQ(belowGate.TargetGain(), 1.0);
}

TEST(AutoGain, RelearnsOnlyOnAHigherPeak)
{
  constexpr int kRate = 48000;
  AutoGainVU meter = PreparedMeter(kRate);
  Buffers block = Buffers::Constant(2, 4800, 0.2);
  Feed(meter, block);
  const double peak = meter.PeakLevel();
  const double learned = meter.TargetGain();

  // The same block from rest reads the same level: not a new peak, so the new target is not applied.
  meter.targetLevel = 3.0;
  meter.ClearMeasurement();
  Buffers again = Buffers::Constant(2, 4800, 0.2);
  Feed(meter, again);
  EXPECT_EQ(meter.GetLevel(), peak);
  EXPECT_EQ(meter.TargetGain(), learned);

  // A quieter block never lowers the peak.
  meter.ClearMeasurement();
  Buffers quieter = Buffers::Constant(2, 4800, 0.1);
  Feed(meter, quieter);
  EXPECT_EQ(meter.PeakLevel(), peak);
  EXPECT_EQ(meter.TargetGain(), learned);

  // A slightly louder one is a new peak.
  meter.ClearMeasurement();
  Buffers louder = Buffers::Constant(2, 4800, 0.2 * (1 + 1e-9));
  Feed(meter, louder);
  EXPECT_GT(meter.PeakLevel(), peak);
  EXPECT_NEAR(meter.TargetGain(), FromDb(3.0 - meter.PeakLevel()), 1e-12);
}

TEST(AutoGain, RestartForgetsTheLearnedGainAndStartsTheSmootherFromTheGainHeard)
{
  constexpr int kRate = 48000;
  AutoGainVU meter = PreparedMeter(kRate);
  Buffers loud = Buffers::Constant(2, kRate, 0.8);
  Feed(meter, loud);
  ASSERT_LT(meter.CurrentGain(), 0.5);

  // The restart may come from another thread: it takes effect at the start of the next block, here an
  // empty one, which measures (below the gate) but moves no smoother.
  // The gain the samples hear at the restart, 3 dB below unity say: learning starts again from there.
  const double heard = FromDb(-3.0);
  meter.RestartLearning(heard);
  EXPECT_LT(meter.CurrentGain(), 0.5);
  meter.Process(nullptr, 0);
  EXPECT_EQ(meter.CurrentGain(), heard);
  EXPECT_EQ(meter.TargetGain(), 1.0);
  EXPECT_EQ(meter.PeakLevel(), -100.0);
  EXPECT_EQ(meter.GainSmoother().state, heard);
  EXPECT_EQ(meter.PeakFollower().state, 0.0);
  EXPECT_EQ(meter.VuFollower().state, 0.0);

  // A much quieter block (still above the gate) is a new peak again; the smoother climbs from the gain heard.
  Buffers quiet = Buffers::Constant(2, 4800, 0.01);
  Feed(meter, quiet);
  const double learned = FromDb(0.0 - DcReadingDb(kRate, 0.01, 4800));
  EXPECT_NEAR(meter.TargetGain(), learned, 1e-9 * learned);
  EXPECT_NEAR(meter.CurrentGain(), learned + (heard - learned) * std::pow(SmootherPole(kRate), 4800),
              1e-9 * learned);
}

TEST(AutoGain, PreparingAUsedMeterMatchesAFreshOne)
{
  constexpr int kRate = 44100;
  AutoGainVU used = PreparedMeter(kRate);
  used.targetLevel = 2.0;
  Buffers history = Buffers::Constant(2, 3000, 0.7);
  Feed(used, history);
  used.Prepare(kRate);

  AutoGainVU fresh = PreparedMeter(kRate);
  fresh.targetLevel = 2.0;
  for (double amplitude : {0.05, 0.3, 0.0, 0.9, 0.2})
  {
    Buffers a = Buffers::Constant(2, 700, amplitude);
    Buffers b = Buffers::Constant(2, 700, amplitude);
    Feed(used, a);
    Feed(fresh, b);
    EXPECT_EQ(used.GetLevel(), fresh.GetLevel()) << amplitude;
    EXPECT_EQ(used.TargetGain(), fresh.TargetGain()) << amplitude;
    EXPECT_EQ(used.CurrentGain(), fresh.CurrentGain()) << amplitude;
  }
}

TEST(AutoGain, ApplyGainScalesEachFrameByItsSmoothedGain)
{
  constexpr int kRate = 48000;
  AutoGainVU meter = PreparedMeter(kRate);
  meter.applyGain = true;
  Buffers block = Buffers::Constant(2, 960, 0.25);
  Feed(meter, block);
  const double learned = meter.TargetGain();
  ASSERT_GT(learned, 1.0);
  for (int f = 0; f < 960; ++f)
  {
    const double g = learned + (1.0 - learned) * std::pow(SmootherPole(kRate), f + 1);
    ASSERT_NEAR(block.data[0][f], 0.25 * g, 1e-12) << f;
    ASSERT_EQ(block.data[1][f], block.data[0][f]) << f;
  }
}

TEST(AutoGain, AlwaysLearnSkipsTheFirstBlockNearThePeakThenLearnsEveryBlock)
{
  constexpr int kRate = 48000;
  AutoGainVU meter = PreparedMeter(kRate);
  meter.alwaysLearn = true;
  Buffers first = Buffers::Constant(2, 4800, 0.5);
  Feed(meter, first);
  const double peak = meter.PeakLevel();
  const double gain = meter.CurrentGain();
  const double smoother = meter.GainSmoother().state;
  ASSERT_EQ(peak, meter.GetLevel());

  // Within 0.8 ... 1.2 times the peak level (a level in dB): marked, then nothing else happens.
  meter.ClearMeasurement();
  Buffers near = Buffers::Constant(2, 4800, 0.5);
  Feed(meter, near);
  ASSERT_GT(meter.GetLevel() / peak, 0.8);
  ASSERT_LT(meter.GetLevel() / peak, 1.2);
  EXPECT_TRUE(meter.NearPeakSeen());
  EXPECT_EQ(meter.PeakLevel(), peak);
  EXPECT_EQ(meter.CurrentGain(), gain);
  EXPECT_EQ(meter.GainSmoother().state, smoother);

  // From now on every block at or above the gate is learned, a quieter one too.
  meter.ClearMeasurement();
  Buffers quieter = Buffers::Constant(2, 4800, 0.05);
  Feed(meter, quieter);
  EXPECT_LT(meter.PeakLevel(), peak);
  EXPECT_NEAR(meter.TargetGain(), FromDb(-meter.PeakLevel()), 1e-12);
  EXPECT_GT(meter.CurrentGain(), gain);
}

// ---- the per-frame formulas, bit for bit ----

// The meter stepped frame by frame as its formulas say: each follower through EnvelopeFollower::Step,
// which picks the attack or the release pole by comparing input and state, with the poles the meter was
// prepared with. The learn rule is the one the meter documents (no alwaysLearn).
class ReferenceMeter
{
public:
  explicit ReferenceMeter(const AutoGainVU& prepared)
      : peak(Poles(prepared.PeakFollower())), vu(Poles(prepared.VuFollower())),
        smoother(Poles(prepared.GainSmoother())), gate(prepared.gateLevel), target(prepared.targetLevel)
  {
  }

  // One block of frames frames of the first `channels` buffers; applyGain scales them.
  void Process(std::vector<std::vector<double>>& data, int channels, std::size_t at, std::size_t frames,
               bool applyGain)
  {
    double m = 0.0;
    for (std::size_t f = at; f < at + frames; ++f)
    {
      double p = 0.0;
      for (int c = 0; c < channels; ++c)
      {
        const double x = data[c][f];
        const double guarded = std::isfinite(x) ? std::clamp(x, -1000.0, 1000.0) : 0.0;
        p = std::max(p, std::fabs(guarded));
      }
      peak.Step(std::fabs(p * kPeakScale));
      peak.state = std::fabs(peak.state) < 1e-30 ? 0.0 : peak.state;
      vu.Step(std::fabs(peak.state));
      vu.state = std::fabs(vu.state) < 1e-30 ? 0.0 : vu.state;
      m = std::max(m, vu.state);
    }
    level = std::log(std::max(1e-9, m)) * 8.685889638065037 + kOffsetDb;
    if (level > peakLevel && level >= gate)
    {
      peakLevel = level;
      targetGain = std::exp(std::min(30.0, target - level) * kK);
    }
    if (frames == 0)
      return;
    for (std::size_t f = at; f < at + frames; ++f)
    {
      const double g = smoother.Step(std::fabs(targetGain));
      for (int c = 0; applyGain && c < channels; ++c)
        data[c][f] *= g;
    }
  }

  EnvelopeFollower peak, vu, smoother;
  double level = -120.0;

private:
  static EnvelopeFollower Poles(const EnvelopeFollower& from)
  {
    EnvelopeFollower f;
    f.state = from.state;
    f.attackCoef = from.attackCoef.load();
    f.releaseCoef = from.releaseCoef.load();
    return f;
  }

  double gate;
  double target;
  double peakLevel = -100.0;
  double targetGain = 1.0;
};

std::uint64_t Bits(double x)
{
  return std::bit_cast<std::uint64_t>(x);
}

// Every reading, state and scaled sample must be the bits of the per-frame formulas, in random blocks
// (empty ones among them), for the counted channels, with samples that are not numbers or far out of range
// among noise that rises and falls, so that both followers rise and fall all the time.
TEST(AutoGain, EveryBlockGivesTheBitsOfThePerFrameFormulas)
{
  const struct
  {
    int rate;
    int channels;
    bool applyGain;
    double targetLevel;
  } cases[] = {{48000, 2, false, 0.0}, {44100, 1, false, -3.0}, {96000, 3, true, 2.0}, {8000, 2, true, 0.0}};
  for (const auto& t : cases)
  {
    SCOPED_TRACE(testing::Message() << t.rate << " Hz, " << t.channels << " channels"
                                    << (t.applyGain ? ", gain applied" : ""));
    constexpr std::size_t kFrames = 20000;
    Buffers buffers(3, static_cast<int>(kFrames));
    for (std::size_t c = 0; c < 3; ++c)
    {
      const std::vector<double> noise =
          tarvik::test::UniformNoise(kFrames, static_cast<std::uint32_t>(c + 7));
      for (std::size_t f = 0; f < kFrames; ++f)
      {
        const double swell = 0.5 + 0.5 * std::sin(static_cast<double>(f) * 0.002 + static_cast<double>(c));
        buffers.data[c][f] = noise[f] * swell * swell;
      }
    }
    buffers.data[0][300] = std::numeric_limits<double>::quiet_NaN();
    buffers.data[1][900] = std::numeric_limits<double>::infinity();
    buffers.data[0][1500] = 1e300;
    buffers.data[2][2000] = -std::numeric_limits<double>::max();
    buffers.data[1][2500] = 1e-310;
    std::fill(buffers.data[0].begin() + 12000, buffers.data[0].end(), 0.0);
    std::fill(buffers.data[1].begin() + 12000, buffers.data[1].end(), 0.0);
    std::fill(buffers.data[2].begin() + 12000, buffers.data[2].end(), 0.0);

    AutoGainVU meter = PreparedMeter(t.rate, t.channels);
    meter.applyGain = t.applyGain;
    meter.targetLevel = t.targetLevel;
    ReferenceMeter reference(meter);
    std::vector<std::vector<double>> expected = buffers.data;
    tarvik::test::ForEachRandomBlock(
        kFrames, static_cast<std::uint32_t>(t.rate),
        [&](std::size_t at, std::size_t n)
        {
          double* channels[3] = {&buffers.data[0][at], &buffers.data[1][at], &buffers.data[2][at]};
          meter.Process(channels, static_cast<int>(n));
          reference.Process(expected, t.channels, at, n, t.applyGain);
          ASSERT_EQ(Bits(meter.GetLevel()), Bits(reference.level)) << "block at " << at;
          ASSERT_EQ(Bits(meter.PeakFollower().state), Bits(reference.peak.state)) << "block at " << at;
          ASSERT_EQ(Bits(meter.VuFollower().state), Bits(reference.vu.state)) << "block at " << at;
          ASSERT_EQ(Bits(meter.GainSmoother().state), Bits(reference.smoother.state)) << "block at " << at;
          ASSERT_EQ(Bits(meter.CurrentGain()), Bits(reference.smoother.state)) << "block at " << at;
        },
        {0, 700});
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t f = 0; f < kFrames; ++f)
        ASSERT_EQ(Bits(buffers.data[c][f]), Bits(expected[c][f])) << "channel " << c << " frame " << f;
  }
}
} // namespace
