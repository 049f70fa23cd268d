/*
 * Checks the two-channel cascade path, which filters interleaved frames (even samples for one
 * channel, odd samples for the other), against single-channel runs and against a direct-form II
 * reference. In that reference, changed coefficients glide linearly into place over one block.
 * Each test keeps a DspOldTest::ScopedTwoChannelPath alive for its lifetime. Further tests cover
 * the fade-in of a fresh filter from zero coefficients, the anti-denormal offsets added to the
 * input, ScaleGain on a shelf, which history record serves which channel, and outputs that do not
 * depend on block boundaries.
 */
#include "dsp/DspOld/BiquadLowShelf.h"
#include "dsp/DspOld/CascadeFilter.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::MultiStageFilter;

// A pure gain stage outputs b0 times (input + kOffsets), because both offsets are added to the
// input before filtering.
constexpr double kOffsets = DspOld::kAntiDenormalInput + DspOld::kAntiDenormal;

class TwoChannelPath : public testing::Test
{
protected:
  DspOldTest::ScopedTwoChannelPath forced;
};

// Frame i becomes samples 2i and 2i+1; right must be at least as long as left.
std::vector<double> Interleave(const std::vector<double>& left, const std::vector<double>& right)
{
  std::vector<double> x(2 * left.size());
  for (std::size_t i = 0; i < left.size(); ++i)
  {
    x[2 * i] = left[i];
    x[2 * i + 1] = right[i];
  }
  return x;
}

TEST_F(TwoChannelPath, EqualsTwoSingleChannelRunsOnceSettled)
{
  constexpr std::size_t kFrames = 3000;
  // The third stage follows the reference's convention, w = x + a1 w1 + a2 w2, so a1 = 1.6 and a2
  // = -0.81 place its poles at radius 0.9, since 0.9^2 = 0.81.
  const Coefficients stages[] = {DspOldTest::CookbookLowShelf(120.0 / 44100.0, 10.0, 1.4),
                                 DspOldTest::CookbookLowShelf(850.0 / 44100.0, 6.0, 0.4),
                                 {1.6, -0.81, 0.2, -0.1, 0.05}};
  MultiStageFilter<3, 2> pair;
  MultiStageFilter<3, 1> left;
  MultiStageFilter<3, 1> right;
  // The same coefficients are written straight into stage k of every filter.
  for (int k = 0; k < 3; ++k)
    for (auto* f : {static_cast<DspOld::Cascade*>(&pair), static_cast<DspOld::Cascade*>(&left),
                    static_cast<DspOld::Cascade*>(&right)})
    {
      DspOld::CascadeStage& s = f->GetStages()[k];
      s.a1 = stages[k].a1;
      s.a2 = stages[k].a2;
      s.b0 = stages[k].b0;
      s.b1 = stages[k].b1;
      s.b2 = stages[k].b2;
    }

  // The first block glides in from zero coefficients; on silence that leaves only the tiny offsets.
  std::vector<double> silence(2 * 64, 0.0);
  // Only the pair runs on silence first, so its glide up from zero coefficients is over before the
  // noise arrives.
  pair.Process(64, silence.data(), 0);

  const std::vector<double> l = tarvik::test::UniformNoise(kFrames, 60);
  // The right channel uses a different seed and a quarter of the amplitude, so swapped or mixed
  // channels would show.
  const std::vector<double> r = tarvik::test::UniformNoise(kFrames, 61, 0.25);
  std::vector<double> x = Interleave(l, r);
  pair.Process(kFrames, x.data(), 0);
  std::vector<double> lOut = l;
  std::vector<double> rOut = r;
  left.Process(kFrames, lOut.data(), 0);
  right.Process(kFrames, rOut.data(), 0);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    ASSERT_NEAR(x[2 * i], lOut[i], 1e-10) << i;
    ASSERT_NEAR(x[2 * i + 1], rOut[i], 1e-10) << i;
  }
}

TEST_F(TwoChannelPath, FreshFilterFadesInOverItsFirstBlock)
{
  // A pure gain stage makes the running b0 visible in every output sample.
  constexpr std::size_t kFrames = 10;
  const double gain = 3.0;
  MultiStageFilter<1, 2> filter;
  filter.SetStage(0, {0.0, 0.0, gain, 0.0, 0.0});
  std::vector<double> x(2 * kFrames);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    x[2 * i] = 1.0;
    x[2 * i + 1] = -2.0;
  }
  const std::vector<double> input = x;
  filter.Process(kFrames, x.data(), 0);
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    // After frame i, b0 has reached gain times (i+1)/N; with N = 10 that is 0.3 at the first frame
    // and exactly 3 at the last.
    const double running = gain * double(i + 1) / double(kFrames);
    EXPECT_NEAR(x[2 * i], running * (input[2 * i] + kOffsets), 1e-14) << i;
    EXPECT_NEAR(x[2 * i + 1], running * (input[2 * i + 1] + kOffsets), 1e-14) << i;
  }
  EXPECT_EQ(x[2 * kFrames - 2], gain * (1.0 + kOffsets));

  // The glide has landed: the next block holds the design.
  const DspOld::CascadeStage& s = filter.GetStages()[0];
  EXPECT_EQ(s.prevB0, gain);
  // A constant 0.5 through the landed gain must come out identical in every sample of the second
  // block.
  std::vector<double> y(2 * kFrames, 0.5);
  filter.Process(kFrames, y.data(), 0);
  for (std::size_t i = 0; i < 2 * kFrames; ++i)
    EXPECT_EQ(y[i], gain * (0.5 + kOffsets)) << i;
}

struct GlideCase
{
  const char* name;
  Coefficients from;
  Coefficients to;
};

void PrintTo(const GlideCase& c, std::ostream* os)
{
  *os << c.name;
}

class TwoChannelGlide : public TwoChannelPath, public testing::WithParamInterface<GlideCase>
{
};

// A change glides linearly into place over the next block, whichever coefficients it touches; a change
// that keeps a1 (a gain change) glides too.
TEST_P(TwoChannelGlide, ChangeGlidesLinearlyOverTheNextBlock)
{
  const GlideCase c = GetParam();
  constexpr std::size_t kFrames = 257;
  MultiStageFilter<1, 2> filter;
  filter.SetStage(0, c.from);
  std::vector<double> settle(2 * kFrames, 0.0);
  // Settling on silence puts the from coefficients in place and leaves the history at the offsets.
  filter.Process(kFrames, settle.data(), 0);

  filter.SetStage(0, c.to);
  // Reference: direct form II with the coefficients interpolated frame by frame, from the same state.
  double w1[2] = {filter.GetStates()[1].h0, filter.GetStates()[0].h0};
  double w2[2] = {filter.GetStates()[1].h1, filter.GetStates()[0].h1};
  const std::vector<double> l = tarvik::test::UniformNoise(kFrames, 70);
  const std::vector<double> r = tarvik::test::UniformNoise(kFrames, 71);
  std::vector<double> x = Interleave(l, r);
  std::vector<double> want(x.size());
  for (std::size_t i = 0; i < kFrames; ++i)
  {
    // t runs from 1/N to exactly 1, so the first frame already moves one step and the last frame
    // lands on the target.
    const double t = double(i + 1) / double(kFrames);
    const double a1 = c.from.a1 + (c.to.a1 - c.from.a1) * t;
    const double a2 = c.from.a2 + (c.to.a2 - c.from.a2) * t;
    const double b0 = c.from.b0 + (c.to.b0 - c.from.b0) * t;
    const double b1 = c.from.b1 + (c.to.b1 - c.from.b1) * t;
    const double b2 = c.from.b2 + (c.to.b2 - c.from.b2) * t;
    for (int ch = 0; ch < 2; ++ch)
    {
      const double w = x[2 * i + ch] + a1 * w1[ch] + a2 * w2[ch];
      want[2 * i + ch] = b0 * w + b1 * w1[ch] + b2 * w2[ch];
      w2[ch] = w1[ch];
      w1[ch] = w;
    }
  }
  filter.Process(kFrames, x.data(), 0);
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(x[i], want[i], 1e-11) << i;

  const DspOld::CascadeStage& s = filter.GetStages()[0];
  // After the block each prev field equals its target exactly, so the next block starts with no
  // glide.
  EXPECT_EQ(s.prevA1, c.to.a1);
  EXPECT_EQ(s.prevA2, c.to.a2);
  EXPECT_EQ(s.prevB0, c.to.b0);
  EXPECT_EQ(s.prevB1, c.to.b1);
  EXPECT_EQ(s.prevB2, c.to.b2);
}

const Coefficients kShelf = DspOldTest::CookbookLowShelf(120.0 / 44100.0, 10.0, 1.4);
// Only the numerator is halved, so the poles stay put and this is a pure gain change.
const Coefficients kHalfShelf{kShelf.a1, kShelf.a2, 0.5 * kShelf.b0, 0.5 * kShelf.b1, 0.5 * kShelf.b2};

INSTANTIATE_TEST_SUITE_P(
    Changes, TwoChannelGlide,
    testing::Values(GlideCase{"Redesign", kShelf, DspOldTest::CookbookLowShelf(850.0 / 44100.0, -6.0, 0.4)},
                    GlideCase{"GainOnly", kShelf, kHalfShelf},
                    GlideCase{"FeedbackOnly", {0.5, -0.1, 1.0, 0.0, 0.0}, {0.9, -0.3, 1.0, 0.0, 0.0}}),
    [](const testing::TestParamInfo<GlideCase>& param) { return param.param.name; });

TEST_F(TwoChannelPath, ScaleGainReachesTheOutput)
{
  DspOld::BiquadLowShelf<2> shelf;
  shelf.Setup(120.0 / 44100.0, 10.0, 1.4);
  std::vector<double> settle(2 * 128, 0.0);
  // The first block settles the design, and the second carries the glide started by
  // ScaleGain(0.5).
  shelf.Process(128, settle.data(), 0);
  shelf.ScaleGain(0.5);
  std::vector<double> glide(2 * 128, 0.0);
  shelf.Process(128, glide.data(), 0);

  // Once the glide is over, DC is shelved by half the designed gain.
  std::vector<double> dc(2 * 20000, 1.0);
  shelf.Process(20000, dc.data(), 0);
  // The 10 dB shelf has a DC gain of 10^(10/20), about 3.162, and halving it gives about 1.581;
  // 20000 frames let the shelf settle at DC.
  EXPECT_NEAR(dc[2 * 20000 - 2], 0.5 * std::pow(10.0, 0.5), 1e-6);
  EXPECT_NEAR(dc[2 * 20000 - 1], 0.5 * std::pow(10.0, 0.5), 1e-6);
}

TEST_F(TwoChannelPath, FirstRecordOfAStageBelongsToChannelOne)
{
  MultiStageFilter<2, 2> filter;
  filter.SetStage(0, kShelf);
  filter.SetStage(1, kShelf);
  std::vector<double> x(2 * 300, 0.0);
  // Only the odd samples are driven, so only record 2k of each stage may move away from zero.
  for (std::size_t i = 0; i < 300; ++i)
    x[2 * i + 1] = 1.0;
  filter.Process(300, x.data(), 0);
  const DspOld::CascadeHistory* h = filter.GetStates();
  for (int k = 0; k < 2; ++k)
  {
    EXPECT_GT(std::abs(h[2 * k].h0), 0.1) << k;
    EXPECT_LT(std::abs(h[2 * k + 1].h0), 1e-15) << k;
  }
}

TEST_F(TwoChannelPath, RandomBlockSplitsGiveTheSameSamplesOnceSettled)
{
  constexpr std::size_t kFrames = 3000;
  DspOld::BiquadLowShelf<2> whole;
  DspOld::BiquadLowShelf<2> split;
  for (auto* f : {&whole, &split})
  {
    f->Setup(850.0 / 44100.0, 6.0, 0.4);
    std::vector<double> settle(2 * 32, 0.0);
    f->Process(32, settle.data(), 0);
  }
  const std::vector<double> input = tarvik::test::UniformNoise(2 * kFrames, 80);
  std::vector<double> a = input;
  whole.Process(kFrames, a.data(), 0);
  std::vector<double> b = input;
  // Each piece starts at frame start, that is, at sample 2 start, and the results must match the
  // single long block bit for bit.
  tarvik::test::ForEachRandomBlock(kFrames, 81, [&](std::size_t start, std::size_t length)
                                   { split.Process(length, b.data() + 2 * start, 0); });
  EXPECT_EQ(a, b);
}

} // namespace
