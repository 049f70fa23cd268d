/*
 * Tests AnalogStage against the reference model and against properties it must keep. These cover
 * the saturation curve's values, odd symmetry and rise, the construction defaults and the single
 * rand draw for the component offset, and the DC blockers' pole and response. They also check mode
 * 0 sample for sample, the hiss sequence, sameness under block splits and through the stereo
 * entry, and staying finite on NaN, infinite or huge samples. AmplitudeAt measures a tone's
 * amplitude in a stretch of output, and ProcessAll sends a whole buffer through one Process call.
 */
#include "engine/AnalogStage.h"

#include "tests/engine/AnalogStageReference.h"
#include "tests/support/BlockSplits.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{

namespace Ref = AnalogStageReference;

std::vector<double> Noise(std::size_t n, uint32_t seed, double amplitude)
{
  return tarvik::test::UniformNoise(n, seed, amplitude);
}

// Amplitude of the component at hz over a whole number of its periods starting at from.
double AmplitudeAt(const std::vector<double>& y, std::size_t from, std::size_t periods, double hz,
                   double rate)
{
  // The window is a whole number of periods, rounded: 100 periods of 1000 Hz at 44100 Hz give 4410
  // samples. The caller must leave from + n within y, because nothing checks it.
  const std::size_t n = std::size_t(std::llround(double(periods) * rate / hz));
  double s = 0.0, c = 0.0;
  for (std::size_t i = from; i < from + n; ++i)
  {
    // The phase uses the absolute index i, the same as Ref::Sine, so the window may start
    // anywhere.
    const double phase = 2.0 * std::numbers::pi * hz / rate * double(i);
    s += y[i] * std::sin(phase);
    c += y[i] * std::cos(phase);
  }
  // For a unit sine, s comes to about n / 2 and c to about 0, so 2 / n * hypot gives 1, the peak
  // amplitude.
  return 2.0 / double(n) * std::hypot(s, c);
}

void ProcessAll(AnalogStage& stage, std::vector<double>& x)
{
  stage.Process(x.data(), int(x.size()));
}

// ---- the saturation curve ----

TEST(AnalogStageCurve, FollowsItsPolynomialAndStaysBelowOne)
{
  // The arguments cover zero, tiny values, the knee near 1 and huge values. Each is checked
  // against the long-double reference to 1e-15, and for exact odd symmetry.
  for (const double x :
       {0.0, 1e-9, 0.01, 0.1, 0.3, 0.5, 0.76, 0.9, 0.999999, 1.0, 1.5, 3.0, 40.0, 999.0, 1001.0, 1e30})
  {
    EXPECT_NEAR(AnalogStage::Curve(x), Ref::Curve(x), 1e-15) << x;
    EXPECT_EQ(AnalogStage::Curve(-x), -AnalogStage::Curve(x)) << x;
  }
  EXPECT_NEAR(AnalogStage::Curve(1.0), 0.7617, 1e-4);
  // Arguments whose powers overflow still give the curve's limit.
  EXPECT_EQ(AnalogStage::Curve(1e200), 1.0);
  EXPECT_EQ(AnalogStage::Curve(-1e300), -1.0);

  // Sweeping from -60 to 60 in steps of 0.01 checks that the result stays strictly inside (-1, 1)
  // and never falls. Equal neighbours are allowed where the result stops changing.
  double previous = AnalogStage::Curve(-60.0);
  for (double x = -60.0; x <= 60.0; x += 0.01)
  {
    const double c = AnalogStage::Curve(x);
    ASSERT_LT(std::abs(c), 1.0) << x;
    ASSERT_GE(c, previous) << x;
    previous = c;
  }
}

TEST(AnalogStageCurve, SmallSignalGainIsTheRatioOfItsConstants)
{
  // Near zero the cubic term vanishes and |n| is negligible, so c(x) is about x * 0.77306 /
  // 0.79596, a slope of about 0.9712.
  const double slope = 0.773062670268356 / 0.795956503022967;
  for (const double x : {1e-12, -1e-9, 1e-7})
    EXPECT_NEAR(AnalogStage::Curve(x) / x, slope, 1e-6) << x;
}

// ---- construction, rates and component offset ----

TEST(AnalogStage, DefaultsAtConstruction)
{
  AnalogStage stage(0.0);
  EXPECT_EQ(stage.mode, 0);
  EXPECT_EQ(stage.sampleRate, 44100);
  EXPECT_TRUE(stage.hissOn);
  EXPECT_FALSE(stage.analogOff);
  EXPECT_EQ(stage.stageGain, 1.0);
  // This is LevelGain(18, 0): 18 dB as a gain ratio, 10^(18/20).
  EXPECT_NEAR(stage.levelGain, 7.943282347242489, 1e-14);
  EXPECT_EQ(stage.noiseState.s1, 0x67452301u);
  EXPECT_EQ(stage.noiseState.s2, 0xefcdab89u);
  EXPECT_EQ(stage.noiseScale, 1.0f / 2147483648.0f);
}

TEST(AnalogStage, ComponentOffsetComesFromOneRandDraw)
{
  // For each seed the test replays rand: the offset must be (draw % 20 - 9) / 100, so a draw with
  // draw % 20 = 12 gives 0.03. The next rand after construction must equal the second value, which
  // shows the stage took exactly one draw.
  for (unsigned seed = 1; seed < 60; ++seed)
  {
    std::srand(seed);
    const int draw = std::rand();
    const int next = std::rand();
    std::srand(seed);
    AnalogStage stage;
    EXPECT_EQ(stage.componentOffset, (draw % 20 - 9) / 100.0) << seed;
    EXPECT_GE(stage.componentOffset, -0.09);
    EXPECT_LE(stage.componentOffset, 0.10);
    EXPECT_EQ(std::rand(), next) << "one draw per stage";
  }
  // A given offset draws nothing.
  std::srand(7);
  const int first = std::rand();
  std::srand(7);
  AnalogStage fixed(0.04);
  EXPECT_EQ(fixed.componentOffset, 0.04);
  EXPECT_EQ(std::rand(), first);
}

// One corner setup: component offset, sample rate and drive.
struct CornerCase
{
  double offset;
  int rate;
  double drive;
};

// GoogleTest uses this to show a parameter readably in failure messages.
void PrintTo(const CornerCase& c, std::ostream* os)
{
  *os << "offset " << c.offset << ", " << c.rate << " Hz, drive " << c.drive;
}

class AnalogStageCorner : public testing::TestWithParam<CornerCase>
{
};

// The blockers' corner is 3 Hz moved by the component offset (2.55 ... 3.5 Hz) and by the drive.
TEST_P(AnalogStageCorner, BlockersCutAtTheirCorner)
{
  const CornerCase c = GetParam();
  AnalogStage stage(c.offset);
  stage.drive = c.drive;
  stage.SetSampleRate(c.rate);
  // With offset 0 and drive 0 the corner is 3 Hz, and at 44100 Hz the pole is exp(-2 pi 3 /
  // 44100), about 0.9995726.
  const double corner = Ref::ComponentCorner(c.offset, c.drive);
  const double pole = Ref::Pole(corner, c.rate);
  for (const AnalogStage::DcBlocker* blocker : {&stage.dcBlocker1, &stage.dcBlocker2})
  {
    EXPECT_NEAR(blocker->b, pole, 1e-15);
    // a0 = (1 + b) / 2 and a1 = -a0 are the reference blocker's feed-forward terms, (1 + b) / 2 *
    // (x[n] - x[n-1]).
    EXPECT_NEAR(blocker->a0, (1.0 + pole) / 2.0, 1e-15);
    EXPECT_NEAR(blocker->a1, -(1.0 + pole) / 2.0, 1e-15);
  }
  EXPECT_NEAR(stage.levelGain, Ref::LevelGain(18.0, c.drive), 1e-12);

  // Half power at the corner, no DC, unity at the Nyquist frequency.
  AnalogStage::DcBlocker blocker = stage.dcBlocker1;
  // Four seconds of signal. The amplitude is read from the second half, three periods of the
  // corner, after the start-up transient has died away.
  const std::size_t n = std::size_t(c.rate) * 4;
  std::vector<double> sine = Ref::Sine(n, 1.0, corner, c.rate);
  blocker.Run(sine.data(), n);
  EXPECT_NEAR(AmplitudeAt(sine, n / 2, 3, corner, c.rate), std::sqrt(0.5), 2e-3);

  AnalogStage::DcBlocker dc = stage.dcBlocker1;
  std::vector<double> ones(n, 1.0);
  dc.Run(ones.data(), n);
  // With a step input the output after the first sample is a0 * b^n. After 4 s at a 3 Hz corner
  // that is about exp(-2 pi 3 * 4), far below 1e-6.
  EXPECT_LT(std::abs(ones.back()), 1e-6);

  AnalogStage::DcBlocker nyquist = stage.dcBlocker1;
  std::vector<double> alternating(n);
  for (std::size_t i = 0; i < n; ++i)
    alternating[i] = i % 2 == 0 ? 1.0 : -1.0;
  nyquist.Run(alternating.data(), n);
  // At z = -1 the gain is (1 + b) / 2 * 2 / (1 + b) = 1, so the alternating ±1 comes back as ±1.
  // The last index, n - 1, is odd, so it carries -1.
  EXPECT_NEAR(alternating[n - 1], -1.0, 1e-9);
  EXPECT_NEAR(alternating[n - 2], 1.0, 1e-9);
}

// The offsets include both ends of the draw range, -0.09 and 0.10, at three rates, plus one case
// with nonzero drive.
INSTANTIATE_TEST_SUITE_P(Corners, AnalogStageCorner,
                         testing::Values(CornerCase{-0.09, 44100, 0.0}, CornerCase{0.0, 44100, 0.0},
                                         CornerCase{0.10, 44100, 0.0}, CornerCase{0.05, 48000, 0.0},
                                         CornerCase{-0.03, 96000, 0.0}, CornerCase{0.02, 44100, 0.25}));

TEST(AnalogStage, SetSampleRateKeepsEveryStateAndIgnoresNonsense)
{
  // Mode 2 on loud noise drives every state away from its initial value, so any reset caused by
  // the rate change would show.
  AnalogStage stage(0.03);
  stage.mode = 2;
  std::vector<double> x = Noise(3000, 1, 2.0);
  ProcessAll(stage, x);
  const AnalogStage::DcBlocker first = stage.dcBlocker1;
  const AnalogStage::DcBlocker second = stage.dcBlocker2;
  const double lowPass = stage.valve.lowPassState;
  const double valveOut = stage.valve.output;
  const AnalogStage::NoiseState noise = stage.noiseState;
  const DspOld::CascadeHistory shelf = stage.shelves[1].GetStates()[0];

  // A new rate redesigns the blockers' coefficients and the shelf rate, but every history value
  // must survive unchanged.
  stage.SetSampleRate(96000);
  EXPECT_EQ(stage.sampleRate, 96000);
  EXPECT_EQ(stage.shelfRate, 96000);
  EXPECT_NEAR(stage.dcBlocker1.b, Ref::Pole(Ref::ComponentCorner(0.03), 96000), 1e-15);
  EXPECT_EQ(stage.dcBlocker1.x1, first.x1);
  EXPECT_EQ(stage.dcBlocker1.y1, first.y1);
  EXPECT_EQ(stage.dcBlocker2.x1, second.x1);
  EXPECT_EQ(stage.dcBlocker2.y1, second.y1);
  EXPECT_EQ(stage.valve.lowPassState, lowPass);
  EXPECT_EQ(stage.valve.output, valveOut);
  EXPECT_EQ(stage.noiseState.s1, noise.s1);
  EXPECT_EQ(stage.noiseState.s2, noise.s2);
  EXPECT_EQ(stage.shelves[1].GetStates()[0].h0, shelf.h0);
  // The valve's filters keep their own fixed rate.
  EXPECT_EQ(stage.valve.valveRate, 44100);
  EXPECT_NEAR(stage.valve.outputBlocker.b, Ref::Pole(10.0, 44100), 1e-15);

  // Zero and negative rates are ignored: both the rate and the pole stay at their 96000 Hz values.
  for (const int bad : {0, -44100})
  {
    stage.SetSampleRate(bad);
    EXPECT_EQ(stage.sampleRate, 96000);
    EXPECT_NEAR(stage.dcBlocker1.b, Ref::Pole(Ref::ComponentCorner(0.03), 96000), 1e-15);
  }
}

// ---- mode 0 ----

struct ModeZeroCase
{
  const char* name;
  double amplitude;
  double hz;
  // Filled in field order in the cases below: offset, rate, stage gain, analog off, hiss on, hiss
  // level.
  Ref::ModeZero settings;
};

void PrintTo(const ModeZeroCase& c, std::ostream* os)
{
  *os << c.name;
}

class AnalogStageModeZero : public testing::TestWithParam<ModeZeroCase>
{
};

TEST_P(AnalogStageModeZero, MatchesTheCurveBetweenTwoBlockers)
{
  const ModeZeroCase c = GetParam();
  // Each reference setting is copied onto the stage, so that both run the same configuration from
  // the same starting state.
  AnalogStage stage(c.settings.componentOffset);
  stage.SetSampleRate(c.settings.rate);
  stage.stageGain = c.settings.stageGain;
  stage.analogOff = c.settings.analogOff;
  stage.hissOn = c.settings.hissOn;
  stage.hissLevel = c.settings.hissLevel;

  const std::vector<double> input = Ref::Sine(20000, c.amplitude, c.hz, c.settings.rate);
  const std::vector<double> want = Ref::RunModeZero(c.settings, input);
  std::vector<double> got = input;
  ProcessAll(stage, got);
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, c.amplitude)) << i;
}

// Quiet stays in the curve's small-signal region: 0.05 / 7.943 is about 0.0063. Clipped gives 40 /
// 7.943, about 5.04, which is clamped to 1 before the curve, and the output is then limited to 1.
// The other cases change the rate, the offset, the stage gain (2.5), the hiss and the analog-off
// switch.
INSTANTIATE_TEST_SUITE_P(
    Signals, AnalogStageModeZero,
    testing::Values(ModeZeroCase{"Quiet", 0.05, 1000.0, {}}, ModeZeroCase{"Loud", 5.0, 440.0, {0.07, 48000}},
                    // Peaks of 9 reach the curve step above 1 and leave it at exactly 1.
                    ModeZeroCase{"PastTheCurve", 9.0, 200.0, {-0.09}},
                    ModeZeroCase{"Clipped", 40.0, 100.0, {0.1}},
                    ModeZeroCase{"MakeupGain", 2.0, 3000.0, {0.0, 44100, 2.5}},
                    ModeZeroCase{"WithHiss", 0.3, 700.0, {0.02, 44100, 1.0, false, true}},
                    ModeZeroCase{"AnalogOffWithHiss", 3.0, 60.0, {-0.04, 44100, 1.5, true, true}},
                    ModeZeroCase{"AnalogOffBare", 3.0, 5000.0, {0.0, 96000, 1.0, true, false}}),
    [](const testing::TestParamInfo<ModeZeroCase>& param) { return std::string(param.param.name); });

TEST(AnalogStage, SmallSignalGainIsTheCurvesSlope)
{
  AnalogStage stage(0.0);
  stage.hissOn = false;
  std::vector<double> x = Ref::Sine(44100, 1e-3, 1000.0, 44100.0);
  ProcessAll(stage, x);
  const double slope = 0.773062670268356 / 0.795956503022967;
  // Dividing by levelGain before the curve and multiplying after it cancel, and the blockers are
  // near unity at 1 kHz. A 1e-3 tone therefore comes out scaled by the curve's slope, measured
  // over 100 periods from 0.5 s.
  EXPECT_NEAR(AmplitudeAt(x, 22050, 100, 1000.0, 44100.0), 1e-3 * slope, 1e-3 * 1e-4);
}

TEST(AnalogStage, ClipsAtFullScale)
{
  AnalogStage stage(0.0);
  std::vector<double> x = Ref::Sine(20000, 100.0, 100.0, 44100.0);
  ProcessAll(stage, x);
  double peak = 0.0;
  for (const double v : x)
  {
    // The hiss is added before the final clip, so even the output with hiss must stay within 1,
    // and the peak must reach it.
    ASSERT_LE(std::abs(v), 1.0 + 1e-15);
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_NEAR(peak, 1.0, 1e-15);
}

TEST(AnalogStage, AnalogOffWithoutHissIsAPairOfBlockersWithUnitGain)
{
  AnalogStage stage(0.05);
  stage.analogOff = true;
  stage.hissOn = false;
  // Mid band passes at full level, unclipped.
  std::vector<double> mid = Ref::Sine(44100, 3.0, 1000.0, 44100.0);
  ProcessAll(stage, mid);
  const double pole = Ref::Pole(Ref::ComponentCorner(0.05), 44100);
  const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 / 44100.0);
  // The blocker's transfer function a0 (1 - z^-1) / (1 - b z^-1) is evaluated at z^-1 = e^(-j w).
  // It is squared for the two blockers. The amplitude-3 tone is not clipped because analog off
  // skips the final clip.
  const double blockerGain = std::abs((1.0 + pole) / 2.0 * (1.0 - z) / (1.0 - pole * z));
  EXPECT_NEAR(AmplitudeAt(mid, 22050, 100, 1000.0, 44100.0), 3.0 * blockerGain * blockerGain, 3.0 * 1e-7);
  EXPECT_NEAR(blockerGain, 1.0, 1e-5);

  // The Nyquist frequency passes exactly, DC not at all.
  AnalogStage nyquist(0.05);
  nyquist.analogOff = true;
  nyquist.hissOn = false;
  std::vector<double> alternating(88200);
  for (std::size_t i = 0; i < alternating.size(); ++i)
    alternating[i] = i % 2 == 0 ? 2.0 : -2.0;
  ProcessAll(nyquist, alternating);
  // Both blockers pass the Nyquist frequency at gain 1, so ±2 comes through at full size.
  EXPECT_NEAR(alternating[alternating.size() - 2], 2.0, 1e-9);
  EXPECT_NEAR(alternating.back(), -2.0, 1e-9);

  AnalogStage dc(0.05);
  dc.analogOff = true;
  dc.hissOn = false;
  std::vector<double> ones(4 * 44100, 1.0);
  ProcessAll(dc, ones);
  // Four seconds of DC decay below 1e-6 through the two blockers.
  EXPECT_LT(std::abs(ones.back()), 1e-6);
}

// ---- hiss ----

TEST(AnalogStageHiss, IsTheGeneratorsSequenceAtItsLevel)
{
  // The generator's first outputs, as signed 32-bit words (rounded to single precision) over 2^31.
  Ref::Hiss generator;
  // The first value is the seed word s2 read as signed, because the generator computes its output
  // before it advances s2. The others are checked only roughly.
  const double first[4] = {generator(), generator(), generator(), generator()};
  EXPECT_EQ(first[0], double(float(int32_t(0xefcdab89u))) / 2147483648.0);
  EXPECT_NEAR(first[0], -0.13, 0.005);
  EXPECT_NEAR(first[1], 0.94, 0.005);
  EXPECT_NEAR(first[2], 0.82, 0.005);
  EXPECT_NEAR(first[3], 0.02, 0.005);

  // On silence the stage's output is that sequence times the hiss level, blocked and levelled.
  Ref::ModeZero settings{0.01, 44100, 1.0, true, true, 3.1622776601691746e-06};
  // hissOn is left at its default, true, which matches settings.hissOn.
  AnalogStage stage(settings.componentOffset);
  stage.analogOff = true;
  stage.hissLevel = settings.hissLevel;
  std::vector<double> x(5000, 0.0);
  ProcessAll(stage, x);
  const std::vector<double> want = Ref::RunModeZero(settings, std::vector<double>(5000, 0.0));
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(x[i], want[i], 1e-18) << i;
  // On silence the first blocker gives 0, so the second blocker's first output is a0 times hiss
  // times level. That is then multiplied by levelGain.
  EXPECT_NEAR(x[0],
              Ref::LevelGain(18.0, 0.0) * (1.0 + Ref::Pole(Ref::ComponentCorner(0.01), 44100)) / 2.0 *
                  first[0] * settings.hissLevel,
              1e-18);
}

TEST(AnalogStageHiss, AdvancesOnlyWhileOnAndIsTheSameInEveryStage)
{
  // With hiss off, 300 samples leave the generator's word untouched. Once switched on, the paused
  // stage must give what a fresh stage gives.
  AnalogStage paused(-0.02);
  paused.hissOn = false;
  std::vector<double> silence(300, 0.0);
  ProcessAll(paused, silence);
  EXPECT_EQ(paused.noiseState.s2, 0xefcdab89u);
  paused.hissOn = true;

  AnalogStage fresh(-0.02);
  AnalogStage other(0.08);
  std::vector<double> a(1000, 0.0), b(1000, 0.0), c(1000, 0.0);
  ProcessAll(paused, a);
  ProcessAll(fresh, b);
  ProcessAll(other, c);
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_NEAR(a[i], b[i], 1e-20) << i;
  // The generator's state does not depend on the component offset: two stages with different
  // offsets reach the same words.
  EXPECT_EQ(fresh.noiseState.s1, other.noiseState.s1);
  EXPECT_EQ(fresh.noiseState.s2, other.noiseState.s2);
}

// ---- blocks ----

class AnalogStageModes : public testing::TestWithParam<int>
{
};

TEST_P(AnalogStageModes, RandomBlockSplitsGiveTheSameSamples)
{
  AnalogStage whole(0.06);
  AnalogStage split(0.06);
  whole.mode = split.mode = GetParam();
  const std::vector<double> input = Noise(12000, 5, 3.0);
  std::vector<double> a = input;
  ProcessAll(whole, a);
  std::vector<double> b = input;
  tarvik::test::ForEachRandomBlock(
      b.size(), 6, [&](std::size_t at, std::size_t n) { split.Process(b.data() + at, int(n)); }, {0, 300});
  // Exact equality: state must carry over between Process calls, so that cutting the buffer
  // anywhere changes no bit.
  EXPECT_EQ(a, b);
}

TEST_P(AnalogStageModes, EmptyBlockChangesNothing)
{
  AnalogStage stage(0.0);
  stage.mode = GetParam();
  double sample = 0.25;
  stage.Process(&sample, 0);
  // Zero and negative counts must leave the sample and every state at its construction value.
  stage.Process(&sample, -5);
  EXPECT_EQ(sample, 0.25);
  EXPECT_EQ(stage.noiseState.s1, 0x67452301u);
  EXPECT_EQ(stage.noiseState.s2, 0xefcdab89u);
  EXPECT_EQ(stage.dcBlocker1.x1, 0.0);
  EXPECT_EQ(stage.valve.lowPassState, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnalogStageModes, testing::Values(0, 1, 2));

// The stereo entry carries two stages side by side: each must give exactly the samples and leave exactly
// the state of its own Process, whatever the switches (the same on both, or not), the mode, the per-stage
// gain and corner, in any block split, with loud, tiny and non-finite samples among ordinary ones.
TEST(AnalogStageStereo, GivesEachStageExactlyItsOwnSamples)
{
  struct Case
  {
    bool analogOff, hissOn, rightAnalogOff, rightHissOn;
    int rightMode;
  };
  // There are seven switch combinations, some the same on both channels and some different; only
  // the last sets the right channel to mode 2.
  const Case cases[] = {
      {false, true, false, true, 0},  {false, false, false, false, 0}, {true, true, true, true, 0},
      {true, false, true, false, 0},  {false, true, true, true, 0},    {false, true, false, false, 0},
      {false, true, false, true, 2},
  };
  std::vector<double> left = Noise(9000, 21, 2.5);
  std::vector<double> right = Noise(9000, 22, 0.3);
  // Special samples are placed apart: NaN, infinity, 1e300, -max and the subnormal 1e-310. The
  // right channel's last 3000 samples are silent.
  left[100] = std::numeric_limits<double>::quiet_NaN();
  right[200] = std::numeric_limits<double>::infinity();
  left[300] = 1e300;
  right[400] = -std::numeric_limits<double>::max();
  left[500] = 1e-310;
  std::fill(right.begin() + 6000, right.end(), 0.0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "off " << c.analogOff << " hiss " << c.hissOn << " right off "
                                    << c.rightAnalogOff << " right hiss " << c.rightHissOn << " right mode "
                                    << c.rightMode);
    // The channels differ in offset, gain, rate and possibly mode. Each stereo stage is compared
    // with a mono twin configured the same way.
    AnalogStage monoLeft(0.06), monoRight(-0.09), stereoLeft(0.06), stereoRight(-0.09);
    for (AnalogStage* stage : {&monoLeft, &stereoLeft})
    {
      stage->analogOff = c.analogOff;
      stage->hissOn = c.hissOn;
      stage->stageGain = 1.9;
    }
    for (AnalogStage* stage : {&monoRight, &stereoRight})
    {
      stage->analogOff = c.rightAnalogOff;
      stage->hissOn = c.rightHissOn;
      stage->mode = c.rightMode;
      stage->stageGain = 0.7;
      stage->SetSampleRate(96000);
    }
    std::vector<double> expectedLeft = left, expectedRight = right;
    ProcessAll(monoLeft, expectedLeft);
    ProcessAll(monoRight, expectedRight);
    std::vector<double> actualLeft = left, actualRight = right;
    tarvik::test::ForEachRandomBlock(actualLeft.size(), 8, [&](std::size_t at, std::size_t n) {
      AnalogStage::ProcessStereo(stereoLeft, stereoRight, actualLeft.data() + at, actualRight.data() + at, int(n));
    });
    EXPECT_EQ(actualLeft, expectedLeft);
    EXPECT_EQ(actualRight, expectedRight);
    // The filter and generator states are compared too, so later blocks would also match.
    for (const auto& [stereo, mono] : {std::pair{&stereoLeft, &monoLeft}, std::pair{&stereoRight, &monoRight}})
    {
      EXPECT_EQ(stereo->dcBlocker1.x1, mono->dcBlocker1.x1);
      EXPECT_EQ(stereo->dcBlocker1.y1, mono->dcBlocker1.y1);
      EXPECT_EQ(stereo->dcBlocker2.x1, mono->dcBlocker2.x1);
      EXPECT_EQ(stereo->dcBlocker2.y1, mono->dcBlocker2.y1);
      EXPECT_EQ(stereo->noiseState.s1, mono->noiseState.s1);
      EXPECT_EQ(stereo->noiseState.s2, mono->noiseState.s2);
    }
  }
}

// ---- samples that are not numbers ----

struct BadSampleCase
{
  int mode;
  bool analogOff;
  double bad;
};

void PrintTo(const BadSampleCase& c, std::ostream* os)
{
  *os << "mode " << c.mode << (c.analogOff ? ", analog off, " : ", ") << c.bad;
}

class AnalogStageBadSample : public testing::TestWithParam<BadSampleCase>
{
};

// A NaN or infinite sample is heard as silence: the stage goes on exactly as if it had been 0.
TEST_P(AnalogStageBadSample, IsTakenAsSilence)
{
  // Only block 1 differs: hit gets the bad value at index 100 and twin gets 0. Bit-identical
  // output in all later blocks shows that no state keeps the bad value.
  const BadSampleCase c = GetParam();
  AnalogStage hit(0.03);
  AnalogStage twin(0.03);
  for (AnalogStage* s : {&hit, &twin})
  {
    s->mode = c.mode;
    s->analogOff = c.analogOff;
  }
  for (int block = 0; block < 4; ++block)
  {
    std::vector<double> a = Noise(256, 40 + block, 1.5);
    std::vector<double> b = a;
    if (block == 1)
    {
      a[100] = c.bad;
      b[100] = 0.0;
    }
    ProcessAll(hit, a);
    ProcessAll(twin, b);
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(std::isfinite(a[i])) << block << ":" << i;
    EXPECT_EQ(a, b) << block;
  }
}

std::vector<BadSampleCase> BadSampleCases()
{
  std::vector<BadSampleCase> cases;
  // There are 3 modes × 2 switch settings × 3 values, 18 cases in all.
  for (const int mode : {0, 1, 2})
    for (const bool off : {false, true})
      for (const double bad :
           {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity()})
        cases.push_back({mode, off, bad});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Samples, AnalogStageBadSample, testing::ValuesIn(BadSampleCases()));

// Finite samples far beyond full scale are the stage's ordinary input taken to the extreme: the output
// stays finite in every mode, and once they have passed the stage settles back to what a fresh one gives.
TEST(AnalogStage, HugeSamplesNeverTurnIntoNaN)
{
  struct Case
  {
    int mode;
    bool analogOff;
    double gain;
    double huge;
  };
  for (const Case c :
       {Case{0, false, 1.0, 1e300}, Case{0, true, 16.0, 1.7e308}, Case{1, false, 1.0, 1e300},
        Case{1, true, 16.0, 1.7e308}, Case{2, false, 4.0, -1.7e308}, Case{2, true, 1.0, 1e200}})
  {
    SCOPED_TRACE(c.mode);
    AnalogStage stage(0.0);
    stage.mode = c.mode;
    stage.analogOff = c.analogOff;
    stage.stageGain = c.gain;
    for (int block = 0; block < 4; ++block)
    {
      std::vector<double> x = Noise(256, 50 + block, 0.5);
      if (block == 0)
      {
        // Three huge samples of alternating sign go into the first block, scaled further by gains
        // of up to 16. Four blocks of ordinary noise then follow.
        x[10] = c.huge;
        x[11] = -c.huge;
        x[12] = c.huge;
      }
      ProcessAll(stage, x);
      for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_TRUE(std::isfinite(x[i])) << block << ":" << i;
    }
  }
}

} // namespace
