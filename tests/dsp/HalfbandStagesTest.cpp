/*
 * Tests the single-doubling stages HalfbandUpsampler and HalfbandDownsampler for each
 * coefficient-set size, in both the default and the scalar lane types. When streamed in random
 * pieces, they must reproduce the ReferenceChains recurrence bit for bit, and Reset must return
 * them to a fresh state. The stereo ProcessPair paths must give each channel the bits the scalar
 * stage gives, even on NaN, infinite, subnormal and out-of-range samples. Impulse responses
 * measured from the stages must match HalfbandResponse of their coefficients and meet the passband
 * and stopband figures derived from it.
 */
#include "dsp/HalfbandStages.h"
#include "tests/dsp/HalfbandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
using namespace halfband_test;

// Bundles a coefficient count and a lane type into one type, so that a single typed suite covers
// every combination.
template <int N, typename L> struct StageKind
{
  static constexpr int kSize = N;
  using Lanes = L;
};

// The doubling whose set has N coefficients.
constexpr int LevelOfSize(int n)
{
  // Maps 12 to 0, 4 to 1, 3 to 2, and any other size, here 2, to 3.
  return n == 12 ? 0 : n == 4 ? 1 : n == 3 ? 2 : 3;
}

template <typename Kind> class HalfbandStageStream : public ::testing::Test
{
protected:
  static constexpr int kSize = Kind::kSize;
  using Up = HalfbandUpsampler<kSize, typename Kind::Lanes>;
  using Down = HalfbandDownsampler<kSize, typename Kind::Lanes>;

  static ReferenceChains Reference()
  {
    return ReferenceChains(kDoublingCoefficients[static_cast<std::size_t>(LevelOfSize(kSize))]);
  }

  // Each piece of n input samples writes 2n outputs at twice the input offset; pieces are random
  // and at most 61 samples.
  static std::vector<double> UpInPieces(Up& up, const std::vector<double>& input, unsigned seed)
  {
    std::vector<double> out(2 * input.size());
    int done = 0;
    for (const int n : RandomSplit(static_cast<int>(input.size()), 61, seed))
    {
      up.Process(out.data() + 2 * done, input.data() + done, n);
      done += n;
    }
    return out;
  }

  // The output has half the input's length, and each piece of n outputs consumes 2n inputs
  // starting at twice the output offset.
  static std::vector<double> DownInPieces(Down& down, const std::vector<double>& input, unsigned seed)
  {
    std::vector<double> out(input.size() / 2);
    int done = 0;
    for (const int n : RandomSplit(static_cast<int>(out.size()), 61, seed))
    {
      down.Process(out.data() + done, input.data() + 2 * done, n);
      done += n;
    }
    return out;
  }
};

using StageKinds =
    ::testing::Types<StageKind<12, DefaultLanes>, StageKind<4, DefaultLanes>, StageKind<3, DefaultLanes>,
                     StageKind<2, DefaultLanes>, StageKind<12, ScalarLanes>, StageKind<4, ScalarLanes>,
                     StageKind<3, ScalarLanes>, StageKind<2, ScalarLanes>>;
TYPED_TEST_SUITE(HalfbandStageStream, StageKinds);

// Both chains advance side by side, yet every sample must carry exactly the bits of the plain recurrence,
// however the stream is cut into calls.
TYPED_TEST(HalfbandStageStream, UpsamplerGivesTheRecurrenceBitForBit)
{
  const auto input = Noise(1500, 11);
  typename TestFixture::Up up;
  const auto out = TestFixture::UpInPieces(up, input, 5);
  auto reference = TestFixture::Reference();
  const auto expected = reference.Upsample(input);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

TYPED_TEST(HalfbandStageStream, DownsamplerGivesTheRecurrenceBitForBit)
{
  const auto input = Noise(3000, 12);
  typename TestFixture::Down down;
  const auto out = TestFixture::DownInPieces(down, input, 6);
  auto reference = TestFixture::Reference();
  const auto expected = reference.Downsample(input);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

TYPED_TEST(HalfbandStageStream, ResetForgetsThePast)
{
  const auto past = Noise(300, 13, 100.0);
  const auto input = Noise(400, 14);
  typename TestFixture::Up used;
  typename TestFixture::Down usedDown;
  TestFixture::UpInPieces(used, past, 1);
  TestFixture::DownInPieces(usedDown, past, 2);
  used.Reset();
  usedDown.Reset();

  typename TestFixture::Up fresh;
  typename TestFixture::Down freshDown;
  // Seeds 3 and 4 cut the streams differently, so equality also shows that the split does not
  // matter after Reset.
  EXPECT_EQ(TestFixture::UpInPieces(used, input, 3), TestFixture::UpInPieces(fresh, input, 4));
  EXPECT_EQ(TestFixture::DownInPieces(usedDown, input, 3), TestFixture::DownInPieces(freshDown, input, 4));
}

// ---- the stereo paths ----

// The ways ProcessPair can carry a stereo pair of stages; one the processor lacks is passed over.
template <typename Stage> struct PairPath
{
  const char* name;
  bool supported;
  // Taken from &Stage::ProcessPair and its variants as a plain function pointer, so each path is a
  // static member that takes both stages and their buffers.
  void (*run)(Stage&, double*, const double*, Stage&, double*, const double*, int) noexcept;
};

template <typename Stage> std::vector<PairPath<Stage>> PairPaths()
{
  std::vector<PairPath<Stage>> paths{{"chosen at load", true, &Stage::ProcessPair},
                                     {"two lanes", true, &Stage::ProcessPairTwoLanes}};
#ifdef TARVIK_HALFBAND_AVX2
  // Four lanes are tested only when built with TARVIK_HALFBAND_AVX2, and run only if
  // kProcessorFeatures reports AVX2.
  paths.push_back({"four lanes", kProcessorFeatures.avx2, &Stage::ProcessPairFourLanes});
#endif
  return paths;
}

// Noise with, from `at` on, samples that no signal holds: not numbers, beyond the input bound, subnormal,
// a negative zero and samples just either side of the bound.
std::vector<double> WithBadSamples(std::vector<double> samples, std::size_t at)
{
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        1e300,
                        -std::numeric_limits<double>::max(),
                        1e-310,
                        -0.0,
                        std::nextafter(kHalfbandLargestInput, 2e3),
                        -kHalfbandLargestInput,
                        std::nextafter(kHalfbandLargestInput, 0.0)};
  // The ten bad values go 13 samples apart: from 100 they land at 100, 113, and so on up to 217.
  for (const double sample : bad)
  {
    samples[at] = sample;
    at += 13;
  }
  return samples;
}

// Compares bit patterns, not values, so that NaN matches NaN while -0.0 and 0.0 differ, which ==
// would get wrong in both cases.
void ExpectSameBits(const std::vector<double>& actual, const std::vector<double>& expected,
                    const char* channel)
{
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(actual[i]), std::bit_cast<std::uint64_t>(expected[i]))
        << channel << " sample " << i << ": " << actual[i] << " against " << expected[i];
}

template <typename Size> class HalfbandStagePairPaths : public ::testing::Test
{
protected:
  static constexpr int kSize = Size::value;
  static constexpr std::size_t kFrames = 3000;

  // The two channels carry bad samples at different places (100 and 1700), so a path that mixes
  // channels or lanes fails.
  const std::vector<double> left = WithBadSamples(Noise(kFrames, 31, 2.0), 100);
  const std::vector<double> right = WithBadSamples(Noise(kFrames, 32, 0.5), 1700);
};

using StageSizes = ::testing::Types<std::integral_constant<int, 12>, std::integral_constant<int, 4>,
                                    std::integral_constant<int, 3>, std::integral_constant<int, 2>>;
TYPED_TEST_SUITE(HalfbandStagePairPaths, StageSizes);

// Every stereo path the processor supports must give each channel exactly the samples of the scalar
// stage's own Process, in the same random blocks (empty ones among them), bad samples included.
TYPED_TEST(HalfbandStagePairPaths, UpsamplersGiveTheScalarSamplesBitForBit)
{
  constexpr int N = TestFixture::kSize;
  using Stage = HalfbandUpsampler<N>;
  const std::size_t frames = TestFixture::kFrames;
  for (const auto& path : PairPaths<Stage>())
  {
    if (!path.supported)
      continue;
    SCOPED_TRACE(path.name);
    HalfbandUpsampler<N, ScalarLanes> scalarLeft, scalarRight;
    Stage stageLeft, stageRight;
    // Each input frame yields two output samples.
    std::vector<double> expectedLeft(2 * frames), expectedRight(2 * frames);
    std::vector<double> actualLeft(2 * frames), actualRight(2 * frames);
    // Each block runs the scalar stages and the path under test on the same slice, so the states
    // of both advance in step.
    tarvik::test::ForEachRandomBlock(frames, 41,
                                     [&](std::size_t at, std::size_t n)
                                     {
                                       const int count = static_cast<int>(n);
                                       scalarLeft.Process(&expectedLeft[2 * at], &this->left[at], count);
                                       scalarRight.Process(&expectedRight[2 * at], &this->right[at], count);
                                       path.run(stageLeft, &actualLeft[2 * at], &this->left[at], stageRight,
                                                &actualRight[2 * at], &this->right[at], count);
                                     });
    ExpectSameBits(actualLeft, expectedLeft, "left");
    ExpectSameBits(actualRight, expectedRight, "right");
  }
}

TYPED_TEST(HalfbandStagePairPaths, DownsamplersGiveTheScalarSamplesBitForBit)
{
  constexpr int N = TestFixture::kSize;
  using Stage = HalfbandDownsampler<N>;
  // Each output consumes two inputs, so 1500 outputs use all 3000 noise samples, including every
  // bad one.
  const std::size_t frames = TestFixture::kFrames / 2;
  for (const auto& path : PairPaths<Stage>())
  {
    if (!path.supported)
      continue;
    SCOPED_TRACE(path.name);
    HalfbandDownsampler<N, ScalarLanes> scalarLeft, scalarRight;
    Stage stageLeft, stageRight;
    std::vector<double> expectedLeft(frames), expectedRight(frames), actualLeft(frames), actualRight(frames);
    tarvik::test::ForEachRandomBlock(frames, 42,
                                     [&](std::size_t at, std::size_t n)
                                     {
                                       const int count = static_cast<int>(n);
                                       scalarLeft.Process(&expectedLeft[at], &this->left[2 * at], count);
                                       scalarRight.Process(&expectedRight[at], &this->right[2 * at], count);
                                       path.run(stageLeft, &actualLeft[at], &this->left[2 * at], stageRight,
                                                &actualRight[at], &this->right[2 * at], count);
                                     });
    ExpectSameBits(actualLeft, expectedLeft, "left");
    ExpectSameBits(actualRight, expectedRight, "right");
  }
}

// Impulse responses at the raised rate, normalised to the half-band low-pass H (unit gain at DC).
template <int N> std::vector<double> UpsamplerResponse(int length)
{
  // Half as many inputs as outputs, with a single 1 at the start.
  std::vector<double> impulse(static_cast<std::size_t>(length) / 2, 0.0);
  impulse[0] = 1.0;
  std::vector<double> out(static_cast<std::size_t>(length));
  HalfbandUpsampler<N> up;
  up.Process(out.data(), impulse.data(), length / 2);
  // interpolating keeps one sample in two, so the filter itself carries a gain of 2
  for (auto& s : out)
    s *= 0.5;
  return out;
}

// The decimator keeps the odd outputs of H: an impulse on the later sample of the first pair yields the
// even taps of H, one on the earlier sample the odd taps.
template <int N> std::vector<double> DownsamplerResponse(int length)
{
  std::vector<double> h(static_cast<std::size_t>(length));
  for (const int phase : {0, 1})
  {
    std::vector<double> impulse(static_cast<std::size_t>(length), 0.0);
    // Phase 0 places the impulse at index 1 and fills the even taps; phase 1 places it at index 0
    // and fills the odd taps.
    impulse[static_cast<std::size_t>(1 - phase)] = 1.0;
    std::vector<double> out(static_cast<std::size_t>(length) / 2);
    HalfbandDownsampler<N> down;
    down.Process(out.data(), impulse.data(), length / 2);
    for (std::size_t m = 0; m < out.size(); ++m)
      h[2 * m + static_cast<std::size_t>(phase)] = out[m];
  }
  return h;
}

struct ResponseCase
{
  int size;
  std::function<std::vector<double>(int)> up;
  std::function<std::vector<double>(int)> down;
};

struct BandFigures
{
  double passbandDeviation = 0.0; // largest | |H| - 1 | in the passband
  double stopbandDb = 0.0;        // smallest attenuation in the stopband, in dB
};

// Passband: the host band 0.49 seen at this doubling's output rate; stopband: where its images land.
BandFigures Figures(const std::function<Complex(double)>& response, int level)
{
  // The edge is kHostBandEdge / 2^(level + 1); for example, level 1 gives kHostBandEdge / 4 at
  // that doubling's output rate.
  const double passEdge = kHostBandEdge / std::ldexp(2.0, level);
  BandFigures figures;
  // Starts far above any real attenuation, so that the first point sets the minimum.
  figures.stopbandDb = 1e9;
  constexpr int kPoints = 300;
  for (int i = 0; i <= kPoints; ++i)
  {
    const double f = passEdge * i / kPoints;
    figures.passbandDeviation = std::max(figures.passbandDeviation, std::abs(std::abs(response(f)) - 1.0));
    // A passband frequency f reflects to 0.5 - f at the raised rate, which is where the image to
    // be rejected falls.
    const double image = 0.5 - f;
    figures.stopbandDb = std::min(figures.stopbandDb, -20.0 * std::log10(std::abs(response(image))));
  }
  return figures;
}

TEST(HalfbandStageResponse, MatchesTheClosedFormOfItsCoefficients)
{
  const std::vector<ResponseCase> cases{
      {12, UpsamplerResponse<12>, DownsamplerResponse<12>},
      {4, UpsamplerResponse<4>, DownsamplerResponse<4>},
      {3, UpsamplerResponse<3>, DownsamplerResponse<3>},
      {2, UpsamplerResponse<2>, DownsamplerResponse<2>},
  };
  constexpr int kLength = 16384; // the slowest pole, 0.9939 per raised-rate sample, has long died out
  for (const auto& testCase : cases)
  {
    const int level = LevelOfSize(testCase.size);
    const auto& c = kDoublingCoefficients[static_cast<std::size_t>(level)];
    // The closed form sets the standard: its own figures must first meet the limits below, and the
    // measured responses must then match it.
    const auto closedForm = [&c](double f) { return HalfbandResponse(c, f); };
    const BandFigures expected = Figures(closedForm, level);
    // the images of the host band are more than 100 dB down at every doubling
    EXPECT_GT(expected.stopbandDb, 100.0) << testCase.size;
    EXPECT_LT(expected.passbandDeviation, 1e-10) << testCase.size;

    for (const auto& [name, measure] :
         {std::pair{"upsampler", testCase.up}, std::pair{"downsampler", testCase.down}})
    {
      SCOPED_TRACE(::testing::Message() << name << " with " << testCase.size << " coefficients");
      // The tail below 1e-22 is trimmed, and the length check that follows shows the response
      // decayed within kLength.
      const auto h = WithoutTail(measure(kLength), 1e-22);
      ASSERT_LT(h.size(), static_cast<std::size_t>(kLength));
      const auto measured = [&h](double f) { return Spectrum(h, f); };

      for (int i = 0; i <= 500; ++i)
      {
        // Sweeps 501 points from 0 to the raised-rate Nyquist, 0.5.
        const double f = 0.5 * i / 500;
        ASSERT_LT(std::abs(measured(f) - closedForm(f)), 1e-12) << "at " << f;
      }
      const BandFigures figures = Figures(measured, level);
      EXPECT_NEAR(figures.passbandDeviation, expected.passbandDeviation, 1e-12);
      // Attenuation is compared in dB to 0.01, because the deep stopband values are too small to
      // compare with an absolute tolerance.
      EXPECT_NEAR(figures.stopbandDb, expected.stopbandDb, 0.01);
    }
  }
}

} // namespace
