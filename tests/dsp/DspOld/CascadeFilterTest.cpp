/*
 * Checks MultiStageFilter's per-channel cascade against a direct-form-I reference run on one
 * deinterleaved channel at a time. It also checks the order of the history records, the
 * anti-denormal offset added to each new state, bit-exact block splitting, Clear, stride gaps and
 * empty calls. The parameterised fixture reruns the stride and empty-work tests with a
 * ScopedTwoChannelPath alive for the whole test, so both paths must meet the same expectations.
 */
#include "dsp/DspOld/CascadeFilter.h"
#include "dsp/DspOld/BiquadLowShelf.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::MultiStageFilter;

const Coefficients kStageA = DspOldTest::CookbookLowShelf(120.0 / 44100.0, 10.0, 1.4);
const Coefficients kStageB = DspOldTest::CookbookLowShelf(850.0 / 44100.0, -6.0, 0.4);
const Coefficients kStageC{1.6, -0.81, 0.2, -0.1, 0.05};

// One channel through one stage, written from the difference equation of direct form I; on silent
// histories it gives the same samples as direct form II up to rounding and the anti-denormal offset.
std::vector<double> DirectFormOne(const Coefficients& c, std::vector<double> x)
{
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (double& v : x)
  {
    // The feedback terms are added, not subtracted, so a1 and a2 take the sign convention the
    // cascade stores them in.
    const double y = c.b0 * v + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    // Writing y back over the input turns x into the output; x is a by-value parameter, so the
    // caller's vector stays unchanged.
    v = y;
  }
  return x;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol)
{
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], tol) << "sample " << i;
}

TEST(CascadeFilterPerChannel, ChannelsAndStagesRunInOrderAndApart)
{
  constexpr int kChannels = 3;
  constexpr std::size_t kFrames = 3000;
  MultiStageFilter<3, kChannels> filter;
  filter.SetStage(0, kStageA);
  filter.SetStage(1, kStageB);
  filter.SetStage(2, kStageC);

  std::vector<std::vector<double>> channel(kChannels);
  // Sample i of channel c sits at i * kChannels + c; a filter that crossed channels or reordered
  // stages would miss the reference below.
  std::vector<double> interleaved(kFrames * kChannels);
  for (int c = 0; c < kChannels; ++c)
  {
    channel[c] = tarvik::test::UniformNoise(kFrames, 10 + c, 0.5 + c);
    for (std::size_t i = 0; i < kFrames; ++i)
      interleaved[i * kChannels + c] = channel[c][i];
  }
  filter.Process(kFrames, interleaved.data(), 0);

  for (int c = 0; c < kChannels; ++c)
  {
    SCOPED_TRACE(c);
    // The innermost call runs first: stage A, then B, then C, which is the order the filter must
    // use.
    const std::vector<double> want =
        DirectFormOne(kStageC, DirectFormOne(kStageB, DirectFormOne(kStageA, channel[c])));
    std::vector<double> got(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i)
      got[i] = interleaved[i * kChannels + c];
    ExpectClose(got, want, 1e-10);
  }
}

TEST(CascadeFilterPerChannel, HistoryRecordsFollowChannelThenStage)
{
  // Channel 1 is silent, channel 0 is not: only channel 0's records may hold more than the offsets.
  MultiStageFilter<2, 2> filter;
  filter.SetStage(0, kStageA);
  filter.SetStage(1, kStageB);
  std::vector<double> x(2 * 400, 0.0);
  for (std::size_t i = 0; i < 400; ++i)
    x[2 * i] = 1.0;
  filter.Process(400, x.data(), 0);
  const DspOld::CascadeHistory* h = filter.GetStates();
  // Records run channel by channel, then stage by stage: h[0] and h[1] are channel 0's stages 0
  // and 1, and h[2] and h[3] are channel 1's. A stage-major layout would put silent channel 1 at
  // h[1] and fail here.
  EXPECT_GT(std::abs(h[0].h0), 0.1);
  EXPECT_GT(std::abs(h[1].h0), 0.1);
  EXPECT_LT(std::abs(h[2].h0), 1e-20);
  EXPECT_LT(std::abs(h[3].h0), 1e-20);
  // h1 and h2 are the two states shifted along.
  EXPECT_NE(h[0].h1, h[0].h0);
  EXPECT_NE(h[0].h2, h[0].h1);
}

TEST(CascadeFilterPerChannel, AddsTheOffsetToEveryNewState)
{
  // With all-zero coefficients each state is exactly the offset and the output exactly zero.
  MultiStageFilter<1, 1> filter;
  filter.SetStage(0, {0.0, 0.0, 0.0, 0.0, 0.0});
  std::vector<double> x = {1.0, -2.0, 3.0};
  filter.Process(x.size(), x.data(), 0);
  // States shift from h0 towards h2. After inputs 1, -2, 3 the newest value, 3, is in h0 and the
  // oldest, 1, is in h2, each plus exactly the offset.
  EXPECT_EQ(filter.GetStates()[0].h0, 3.0 + DspOld::kAntiDenormal);
  EXPECT_EQ(filter.GetStates()[0].h1, -2.0 + DspOld::kAntiDenormal);
  EXPECT_EQ(filter.GetStates()[0].h2, 1.0 + DspOld::kAntiDenormal);
  EXPECT_EQ(x, std::vector<double>(3, 0.0));
}

TEST(CascadeFilterPerChannel, RandomBlockSplitsGiveTheSameSamples)
{
  constexpr std::size_t kFrames = 4000;
  const std::vector<double> input = tarvik::test::UniformNoise(2 * kFrames, 21);
  MultiStageFilter<2, 2> whole;
  MultiStageFilter<2, 2> split;
  for (auto* f : {&whole, &split})
  {
    f->SetStage(0, kStageA);
    f->SetStage(1, kStageC);
  }
  std::vector<double> a = input;
  whole.Process(kFrames, a.data(), 0);
  std::vector<double> b = input;
  // Blocks are consecutive and together cover kFrames. The pointer advances two samples per frame
  // because there are two channels. EXPECT_EQ demands that every bit match, so no state may be
  // lost between calls.
  tarvik::test::ForEachRandomBlock(kFrames, 22, [&](std::size_t start, std::size_t length)
                                   { split.Process(length, b.data() + 2 * start, 0); });
  EXPECT_EQ(a, b);
}

TEST(CascadeFilterPerChannel, ClearIsLikeAFreshFilter)
{
  DspOld::BiquadLowShelf<1> used;
  DspOld::BiquadLowShelf<1> fresh;
  used.Setup(120.0 / 44100.0, 10.0, 1.4);
  fresh.Setup(120.0 / 44100.0, 10.0, 1.4);
  std::vector<double> noise = tarvik::test::UniformNoise(1000, 30);
  used.Process(noise.size(), noise.data(), 0);
  // After Clear the used filter must give the same bits as a never-used one, so nothing from the
  // first run may survive in its history.
  used.Clear();

  std::vector<double> a = tarvik::test::UniformNoise(1000, 31);
  std::vector<double> b = a;
  used.Process(a.size(), a.data(), 0);
  fresh.Process(b.size(), b.data(), 0);
  EXPECT_EQ(a, b);
}

// Both paths: the stride skips samples between frames and leaves them alone, and empty work changes
// nothing.
class CascadeFilterBothPaths : public testing::TestWithParam<bool>
{
protected:
  void SetUp() override
  {
    if (GetParam())
      twoChannelPath.emplace();
  }
  std::optional<DspOldTest::ScopedTwoChannelPath> twoChannelPath;
};

TEST_P(CascadeFilterBothPaths, StrideLeavesTheSamplesBetweenFramesAlone)
{
  constexpr std::size_t kFrames = 500;
  MultiStageFilter<2, 2> strided;
  MultiStageFilter<2, 2> packed;
  for (auto* f : {&strided, &packed})
  {
    f->SetStage(0, kStageA);
    f->SetStage(1, kStageB);
  }
  const std::vector<double> input = tarvik::test::UniformNoise(3 * kFrames, 40);
  std::vector<double> x = input;
  // Stride 1 makes each frame two channel samples plus one gap sample, three in all; the packed
  // run below sees the same channel samples without the gaps.
  strided.Process(kFrames, x.data(), 1);

  std::vector<double> pairs(2 * kFrames);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    pairs[2 * i] = input[3 * i];
    pairs[2 * i + 1] = input[3 * i + 1];
  }
  packed.Process(kFrames, pairs.data(), 0);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    ASSERT_EQ(x[3 * i + 2], input[3 * i + 2]) << i;
    ASSERT_EQ(x[3 * i], pairs[2 * i]) << i;
    ASSERT_EQ(x[3 * i + 1], pairs[2 * i + 1]) << i;
  }
}

TEST_P(CascadeFilterBothPaths, NoFramesNoChannelsOrNoStagesChangeNothing)
{
  const std::vector<double> input = tarvik::test::UniformNoise(64, 50);

  MultiStageFilter<1, 2> noFrames;
  noFrames.SetStage(0, kStageC);
  std::vector<double> x = input;
  noFrames.Process(0, x.data(), 0);
  EXPECT_EQ(x, input);
  // An empty call leaves the previous set and the history at zero: no offset is added and nothing
  // is copied.
  EXPECT_EQ(noFrames.GetStages()[0].prevA1, 0.0);
  EXPECT_EQ(noFrames.GetStates()[0].h0, 0.0);

  MultiStageFilter<1, 2> noStages;
  noStages.SetStage(0, kStageC);
  // With zero stages the 32 frames pass through unchanged, even though stage 0 still holds
  // coefficients.
  noStages.SetNumStages(0);
  noStages.Process(32, x.data(), 0);
  EXPECT_EQ(x, input);

  // CascadeSpace<1> and CascadeFilter are put together without MultiStageFilter, and the test
  // treats the result as a filter with no channels.
  struct NoChannels : DspOld::CascadeSpace<1>, DspOld::CascadeFilter
  {
  } noChannels;
  noChannels.SetNumStages(1);
  noChannels.SetFirstStage(kStageC.a1, kStageC.a2, kStageC.b0, kStageC.b1, kStageC.b2);
  noChannels.Process(32, x.data(), 0);
  EXPECT_EQ(x, input);
}

INSTANTIATE_TEST_SUITE_P(Paths, CascadeFilterBothPaths, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param)
                         { return param.param ? "TwoChannel" : "PerChannel"; });

} // namespace
