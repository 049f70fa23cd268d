#include "dsp/DspOld/CascadeRunners.h"
#include "dsp/DspOld/CascadeFilter.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::MultiStageFilter;

// Design gives stage k the k-th entry, so a filter here may have at most three stages.
const Coefficients kStages[] = {DspOldTest::CookbookLowShelf(120.0 / 44100.0, 10.0, 1.4),
                                DspOldTest::CookbookLowShelf(850.0 / 44100.0, -6.0, 0.4),
                                {1.6, -0.81, 0.2, -0.1, 0.05}};

template <int Stages, int Channels> void Design(MultiStageFilter<Stages, Channels>& filter)
{
  for (int k = 0; k < Stages; ++k)
    filter.SetStage(k, kStages[k]);
}

// Only the current coefficients are copied. The previous-set fields keep their defaults, which
// StereoRunners.NoFramesChangeNothing reads as zero.
DspOld::CascadeStage StageOf(const Coefficients& c)
{
  DspOld::CascadeStage s;
  s.a1 = c.a1;
  s.a2 = c.a2;
  s.b0 = c.b0;
  s.b1 = c.b1;
  s.b2 = c.b2;
  return s;
}

// Noise that float holds exactly, so that a float run and a double run start from the same samples.
std::vector<double> FloatNoise(std::size_t n, uint32_t seed)
{
  std::vector<double> v = tarvik::test::UniformNoise(n, seed);
  for (double& x : v)
    x = static_cast<double>(static_cast<float>(x));
  return v;
}

std::vector<float> ToFloat(const std::vector<double>& v)
{
  return std::vector<float>(v.begin(), v.end());
}

// A float run reads the same samples as the double run, keeps double histories and rounds each output once
// when it stores it: every output is the double run's output rounded to float, give or take the last bit
// when the two land on either side of a rounding midpoint.
void ExpectFloatRounding(const std::vector<float>& got, const std::vector<double>& want)
{
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_LE(std::abs(static_cast<double>(got[i]) - want[i]),
              0x1p-24 * std::abs(want[i]) * (1.0 + 1e-9) + 1e-300)
        << "sample " << i;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol)
{
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], tol) << "sample " << i;
}

template <int Channels> void CheckFloatDirectFormTwo(int stride)
{
  SCOPED_TRACE(testing::Message() << Channels << " channels, stride " << stride);
  constexpr std::size_t kFrames = 2000;
  // Each frame holds the channels followed by stride gap samples. For example, three channels with
  // stride 2 make five-sample frames whose last two samples must come back untouched.
  const std::size_t frameSize = static_cast<std::size_t>(Channels + stride);
  const std::vector<double> input = FloatNoise(kFrames * frameSize, 11);

  MultiStageFilter<3, Channels> doubles;
  MultiStageFilter<3, Channels> floats;
  Design(doubles);
  Design(floats);
  std::vector<double> want = input;
  doubles.Process(kFrames, want.data(), stride);
  std::vector<float> got = ToFloat(input);
  floats.Process(kFrames, got.data(), stride);
  ExpectFloatRounding(got, want);
  for (std::size_t i = 0; i < kFrames; ++i)
    for (std::size_t gap = Channels; gap < frameSize; ++gap)
      ASSERT_EQ(got[i * frameSize + gap], static_cast<float>(input[i * frameSize + gap])) << i;
}

TEST(FloatDirectFormTwo, FollowsTheDoubleRunnerToFloatRounding)
{
  CheckFloatDirectFormTwo<1>(0);
  CheckFloatDirectFormTwo<2>(0);
  CheckFloatDirectFormTwo<2>(1);
  CheckFloatDirectFormTwo<3>(2);
}

// Float samples never take the two-channel path: no fade-in from the previous set, which stays untouched.
TEST(FloatDirectFormTwo, TwoChannelsStayOnThePerChannelPath)
{
  constexpr std::size_t kFrames = 300;
  const std::vector<float> input = ToFloat(FloatNoise(2 * kFrames, 12));
  MultiStageFilter<2, 2> plain;
  MultiStageFilter<2, 2> flagged;
  Design(plain);
  Design(flagged);
  std::vector<float> a = input;
  plain.Process(kFrames, a.data(), 0);
  std::vector<float> b = input;
  {
    DspOldTest::ScopedTwoChannelPath forced;
    // The flag is set only around this call; the per-channel run above serves as the reference.
    flagged.Process(kFrames, b.data(), 0);
  }
  EXPECT_EQ(a, b);
  // A zero previous coefficient shows that no run stored a previous set, as the two-channel path
  // does.
  EXPECT_EQ(flagged.GetStages()[0].prevB0, 0.0);
}

// Histories stay in double between calls, so cutting a run into blocks changes no output bit.
TEST(FloatRunners, RandomBlockSplitsGiveTheSameSamples)
{
  constexpr std::size_t kFrames = 3000;
  const std::vector<float> input = ToFloat(FloatNoise(2 * kFrames, 13));
  for (const bool directFormOne : {false, true})
  {
    SCOPED_TRACE(directFormOne ? "direct form I" : "direct form II");
    MultiStageFilter<3, 2> whole;
    MultiStageFilter<3, 2> split;
    Design(whole);
    Design(split);
    // One lambda picks the runner, so the whole run and the split run of each form go through the
    // same call.
    const auto run = [directFormOne](DspOld::CascadeFilter& f, std::size_t n, float* x)
    {
      if (directFormOne)
        f.ProcessDf1(n, x, 0);
      else
        f.Process(n, x, 0);
    };
    std::vector<float> a = input;
    run(whole, kFrames, a.data());
    std::vector<float> b = input;
    tarvik::test::ForEachRandomBlock(kFrames, 14, [&](std::size_t start, std::size_t length)
                                     { run(split, length, b.data() + 2 * start); });
    EXPECT_EQ(a, b);
  }
}

// From silent histories direct form I and direct form II compute the same filter; they differ by rounding
// and the direct-form-II offset only.
TEST(DirectFormOne, FollowsDirectFormTwo)
{
  constexpr std::size_t kFrames = 4000;
  const std::vector<double> input = FloatNoise(3 * kFrames, 15);
  MultiStageFilter<3, 2> df1;
  MultiStageFilter<3, 2> df2;
  Design(df1);
  Design(df2);
  std::vector<double> got = input;
  // Stride 1 with two channels gives three-sample frames whose third sample is a gap that both
  // forms leave alone.
  df1.ProcessDf1(kFrames, got.data(), 1);
  std::vector<double> want = input;
  df2.Process(kFrames, want.data(), 1);
  ExpectClose(got, want, 1e-10);

  MultiStageFilter<3, 2> df1Float;
  Design(df1Float);
  std::vector<float> gotFloat = ToFloat(input);
  df1Float.ProcessDf1(kFrames, gotFloat.data(), 1);
  // The float direct-form-I run is held to rounding of the double direct-form-I output, not of the
  // direct-form-II output.
  ExpectFloatRounding(gotFloat, got);
}

// Record c * stages + k of channel c at stage k holds that stage's last two inputs and outputs; a stage's
// input is the output of the stage before it.
TEST(DirectFormOne, HistoriesHoldPastInputsAndOutputs)
{
  constexpr int kChannels = 2;
  constexpr int kNumStages = 2;
  constexpr std::size_t kFrames = 50;
  MultiStageFilter<kNumStages, kChannels> filter;
  Design(filter);
  const std::vector<double> input = tarvik::test::UniformNoise(kChannels * kFrames, 16);
  std::vector<double> x = input;
  filter.ProcessDf1(kFrames, x.data(), 0);

  const DspOld::CascadeHistory* h = filter.GetStates();
  for (int c = 0; c < kChannels; ++c)
  {
    SCOPED_TRACE(c);
    const DspOld::CascadeHistory& first = h[c * kNumStages];
    const DspOld::CascadeHistory& last = h[c * kNumStages + 1];
    // This is the index of channel c's last sample: for c = 1 it is (50 - 1) * 2 + 1 = 99.
    const std::size_t lastFrame = (kFrames - 1) * kChannels + static_cast<std::size_t>(c);
    EXPECT_EQ(first.h0, input[lastFrame]);
    EXPECT_EQ(first.h1, input[lastFrame - kChannels]);
    EXPECT_EQ(last.h0, first.h2);
    EXPECT_EQ(last.h1, first.h3);
    // The last stage's newest output is the sample written back, bit for bit.
    EXPECT_EQ(last.h2, x[lastFrame]);
    EXPECT_EQ(last.h3, x[lastFrame - kChannels]);
  }
}

// Zero frames, zero stages or zero channels leave samples and histories alone in every CascadeFilter
// runner.
TEST(CascadeFilterRunners, EmptyWorkChangesNothing)
{
  const std::vector<double> input = tarvik::test::UniformNoise(64, 17);
  const std::vector<float> inputFloat = ToFloat(input);

  MultiStageFilter<1, 2> filter;
  Design(filter);
  std::vector<double> x = input;
  std::vector<float> xf = inputFloat;
  filter.ProcessDf1(0, x.data(), 0);
  filter.ProcessDf1(0, xf.data(), 0);
  filter.Process(0, xf.data(), 0);
  EXPECT_EQ(x, input);
  EXPECT_EQ(xf, inputFloat);
  for (int r = 0; r < 2; ++r)
  {
    const DspOld::CascadeHistory& h = filter.GetStates()[r];
    // The histories start at zero, and empty calls must not add the offset to them.
    EXPECT_EQ(h.h0 + h.h1 + h.h2 + h.h3, 0.0);
  }

  filter.SetNumStages(0);
  // With zero stages and 32 frames, both forms and both sample types pass the buffer through.
  filter.ProcessDf1(32, x.data(), 0);
  filter.ProcessDf1(32, xf.data(), 0);
  filter.Process(32, xf.data(), 0);
  EXPECT_EQ(x, input);
  EXPECT_EQ(xf, inputFloat);

  // This filter is built straight from CascadeSpace<1> and CascadeFilter, and the test treats it
  // as having no channels.
  struct NoChannels : DspOld::CascadeSpace<1>, DspOld::CascadeFilter
  {
  } noChannels;
  noChannels.SetNumStages(1);
  noChannels.SetFirstStage(kStages[2].a1, kStages[2].a2, kStages[2].b0, kStages[2].b1, kStages[2].b2);
  noChannels.ProcessDf1(32, x.data(), 0);
  noChannels.ProcessDf1(32, xf.data(), 0);
  noChannels.Process(32, xf.data(), 0);
  EXPECT_EQ(x, input);
  EXPECT_EQ(xf, inputFloat);
}

// Gathers every frameSize-th sample starting at index c, which is channel c of an interleaved
// buffer.
std::vector<double> Channel(const std::vector<double>& interleaved, std::size_t frameSize, std::size_t c)
{
  std::vector<double> out;
  for (std::size_t i = c; i < interleaved.size(); i += frameSize)
    out.push_back(interleaved[i]);
  return out;
}

TEST(StereoDirectFormOne, EqualsTwoSingleChannelRuns)
{
  constexpr std::size_t kFrames = 3000;
  for (const Coefficients& c : kStages)
  {
    const DspOld::CascadeStage stage = StageOf(c);
    // Each channel keeps its own record, zeroed like the history of a fresh filter.
    std::array<DspOld::CascadeHistory, 2> history{};
    const std::vector<double> input = FloatNoise(2 * kFrames, 18);
    std::vector<double> x = input;
    // One stage runs on two packed channels; the reference below runs each channel alone through
    // ProcessDf1 of a one-stage filter.
    DspOld::ProcessStereoDf1(kFrames, x.data(), stage, history, 0);

    for (std::size_t ch = 0; ch < 2; ++ch)
    {
      SCOPED_TRACE(ch);
      MultiStageFilter<1, 1> single;
      single.SetStage(0, c);
      std::vector<double> want = Channel(input, 2, ch);
      single.ProcessDf1(kFrames, want.data(), 0);
      ExpectClose(Channel(x, 2, ch), want, 1e-12);
      // The record of channel c is history[c].
      EXPECT_EQ(history[ch].h0, input[2 * (kFrames - 1) + ch]);
      EXPECT_NEAR(history[ch].h2, want.back(), 1e-12);
    }

    std::array<DspOld::CascadeHistory, 2> floatHistory{};
    std::vector<float> xf = ToFloat(input);
    DspOld::ProcessStereoDf1(kFrames, xf.data(), stage, floatHistory, 0);
    // The float run starts from the same zeroed histories and is held to rounding of the double
    // output.
    ExpectFloatRounding(xf, x);
  }
}

TEST(StereoDirectFormOne, StrideSkipsTheSamplesBetweenFrames)
{
  constexpr std::size_t kFrames = 500;
  const DspOld::CascadeStage stage = StageOf(kStages[0]);
  const std::vector<double> input = tarvik::test::UniformNoise(3 * kFrames, 19);
  std::array<DspOld::CascadeHistory, 2> stridedHistory{};
  std::vector<double> x = input;
  DspOld::ProcessStereoDf1(kFrames, x.data(), stage, stridedHistory, 1);

  std::array<DspOld::CascadeHistory, 2> packedHistory{};
  std::vector<double> pairs(2 * kFrames);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    pairs[2 * i] = input[3 * i];
    pairs[2 * i + 1] = input[3 * i + 1];
  }
  DspOld::ProcessStereoDf1(kFrames, pairs.data(), stage, packedHistory, 0);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    ASSERT_EQ(x[3 * i + 2], input[3 * i + 2]) << i;
    ASSERT_EQ(x[3 * i], pairs[2 * i]) << i;
    ASSERT_EQ(x[3 * i + 1], pairs[2 * i + 1]) << i;
  }
}

// With all-zero coefficients every output is exactly the offset, and the histories show the shift.
TEST(StereoDirectFormOne, AddsTheOffsetToEveryOutput)
{
  const DspOld::CascadeStage silent{};
  std::array<DspOld::CascadeHistory, 2> history{};
  std::vector<double> x = {1.0, -1.0, 2.0, -2.0, 3.0, -3.0};
  DspOld::ProcessStereoDf1(3, x.data(), silent, history, 0);
  EXPECT_EQ(x, std::vector<double>(6, DspOld::kAntiDenormal));
  EXPECT_EQ(history[0].h0, 3.0);
  EXPECT_EQ(history[0].h1, 2.0);
  EXPECT_EQ(history[1].h0, -3.0);
  EXPECT_EQ(history[1].h1, -2.0);
  EXPECT_EQ(history[1].h2, DspOld::kAntiDenormal);
  EXPECT_EQ(history[1].h3, DspOld::kAntiDenormal);
}

class StereoGlide : public testing::Test
{
protected:
  // The guard is held for the whole test, so every MultiStageFilter here takes the two-channel
  // path.
  DspOldTest::ScopedTwoChannelPath forced;
};

// The stage runner is the two-channel path of a one-stage filter: same fade-in, same glides, same
// histories, same previous set, to the bit.
TEST_F(StereoGlide, IsTheTwoChannelPathOfOneStage)
{
  MultiStageFilter<1, 2> filter;
  // Everything is zero, the previous set included, like the stage of a fresh filter.
  DspOld::CascadeStage stage{};
  std::array<DspOld::CascadeHistory, 2> history{};
  // Block lengths vary, one of them a single frame, and the design changes with every block, so
  // each block after the first starts from a different set than the one before.
  const std::size_t blocks[] = {64, 1, 300, 17, 128};
  uint32_t seed = 20;
  for (std::size_t b = 0; b < std::size(blocks); ++b)
  {
    SCOPED_TRACE(b);
    const Coefficients& design = kStages[b % std::size(kStages)];
    filter.SetStage(0, design);
    stage.a1 = design.a1;
    stage.a2 = design.a2;
    stage.b0 = design.b0;
    stage.b1 = design.b1;
    stage.b2 = design.b2;

    const std::vector<double> input = tarvik::test::UniformNoise(2 * blocks[b], seed++);
    std::vector<double> want = input;
    filter.Process(blocks[b], want.data(), 0);
    std::vector<double> got = input;
    DspOld::ProcessStereoGlide(blocks[b], got.data(), stage, history);
    // The match must be bit-exact: the free runner must glide, round and shift exactly as the
    // filter's two-channel path does.
    ASSERT_EQ(got, want);

    const DspOld::CascadeStage& s = filter.GetStages()[0];
    EXPECT_EQ(stage.prevA1, s.prevA1);
    EXPECT_EQ(stage.prevA2, s.prevA2);
    EXPECT_EQ(stage.prevB0, s.prevB0);
    EXPECT_EQ(stage.prevB1, s.prevB1);
    EXPECT_EQ(stage.prevB2, s.prevB2);
    for (std::size_t r = 0; r < 2; ++r)
    {
      EXPECT_EQ(history[r].h0, filter.GetStates()[r].h0);
      EXPECT_EQ(history[r].h1, filter.GetStates()[r].h1);
      EXPECT_EQ(history[r].h2, filter.GetStates()[r].h2);
    }
  }
}

TEST_F(StereoGlide, EqualsTwoSingleChannelRunsOnceSettled)
{
  constexpr std::size_t kFrames = 3000;
  DspOld::CascadeStage stage = StageOf(kStages[2]);
  std::array<DspOld::CascadeHistory, 2> history{};
  std::vector<double> silence(2 * 32, 0.0);
  // Thirty-two silent frames let the glide from the all-zero previous set run out, which the
  // comparison below relies on. After that, each channel must match a plain single-channel
  // direct-form-II run.
  DspOld::ProcessStereoGlide(32, silence.data(), stage, history);

  const std::vector<double> input = FloatNoise(2 * kFrames, 30);
  std::vector<double> x = input;
  DspOld::ProcessStereoGlide(kFrames, x.data(), stage, history);
  for (std::size_t ch = 0; ch < 2; ++ch)
  {
    SCOPED_TRACE(ch);
    MultiStageFilter<1, 1> single;
    single.SetStage(0, kStages[2]);
    std::vector<double> want = Channel(input, 2, ch);
    single.Process(kFrames, want.data(), 0);
    ExpectClose(Channel(x, 2, ch), want, 1e-10);
  }
}

TEST_F(StereoGlide, FloatFollowsDoubleToFloatRounding)
{
  constexpr std::size_t kFrames = 2000;
  DspOld::CascadeStage stage = StageOf(kStages[1]);
  // Both runs start from the same stage, so the float run glides from the same zero previous set.
  DspOld::CascadeStage floatStage = stage;
  std::array<DspOld::CascadeHistory, 2> history{};
  std::array<DspOld::CascadeHistory, 2> floatHistory{};
  const std::vector<double> input = FloatNoise(2 * kFrames, 31);
  std::vector<double> x = input;
  std::vector<float> xf = ToFloat(input);
  // The first block glides in from zero, the second runs the design.
  for (const std::size_t at : {std::size_t{0}, kFrames / 2})
  {
    DspOld::ProcessStereoGlide(kFrames / 2, x.data() + 2 * at, stage, history);
    DspOld::ProcessStereoGlide(kFrames / 2, xf.data() + 2 * at, floatStage, floatHistory);
  }
  ExpectFloatRounding(xf, x);
  // The sample type does not change the previous set: the float run stores the same prevB0 as the
  // double run.
  EXPECT_EQ(floatStage.prevB0, stage.prevB0);
}

TEST_F(StereoGlide, FirstRecordBelongsToChannelOne)
{
  DspOld::CascadeStage stage = StageOf(kStages[0]);
  std::array<DspOld::CascadeHistory, 2> history{};
  std::vector<double> x(2 * 300, 0.0);
  // Only the odd positions, channel index 1, carry signal.
  for (std::size_t i = 0; i < 300; ++i)
    x[2 * i + 1] = 1.0;
  DspOld::ProcessStereoGlide(300, x.data(), stage, history);
  // Record 0 grows while record 1 stays near zero, so in this runner record 0 follows channel
  // index 1. This is unlike ProcessStereoDf1, where history[c] belongs to channel c.
  EXPECT_GT(std::abs(history[0].h0), 0.1);
  EXPECT_LT(std::abs(history[1].h0), 1e-15);
}

TEST(StereoRunners, NoFramesChangeNothing)
{
  const DspOld::CascadeHistory used{0.1, 0.2, 0.3, 0.4};
  const std::vector<double> input = tarvik::test::UniformNoise(8, 32);
  DspOld::CascadeStage stage = StageOf(kStages[2]);
  // A marked previous coefficient shows whether an empty call overwrites the previous set.
  stage.prevA1 = 0.5;
  std::array<DspOld::CascadeHistory, 2> history{used, used};
  std::vector<double> x = input;
  std::vector<float> xf = ToFloat(input);

  DspOld::ProcessStereoDf1(0, x.data(), stage, history, 0);
  DspOld::ProcessStereoDf1(0, xf.data(), stage, history, 0);
  DspOld::ProcessStereoGlide(0, x.data(), stage, history);
  DspOld::ProcessStereoGlide(0, xf.data(), stage, history);

  EXPECT_EQ(x, input);
  EXPECT_EQ(xf, ToFloat(input));
  EXPECT_EQ(stage.prevA1, 0.5);
  // prevB0 stays zero, so an empty glide stores no previous set.
  EXPECT_EQ(stage.prevB0, 0.0);
  for (const DspOld::CascadeHistory& h : history)
  {
    EXPECT_EQ(h.h0, used.h0);
    EXPECT_EQ(h.h1, used.h1);
    EXPECT_EQ(h.h2, used.h2);
    EXPECT_EQ(h.h3, used.h3);
  }
}

} // namespace
