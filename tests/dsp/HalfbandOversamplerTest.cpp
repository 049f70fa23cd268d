/*
 * Checks HalfbandOversampler against a reference pipeline: each channel's whole stream is
 * upsampled through factorIndex doublings by ReferenceChains, shaped by a stateful per-channel
 * ChunkShaper, and then downsampled through the same doublings in reverse. RunInBlocks drives
 * Process block by block with a shaper of the same kind, so any lost, repeated or reordered chunk
 * shows up as an exact mismatch. Other tests pin down how the callback's chunks are laid out in
 * memory, what empty blocks, partial channel counts and surplus channels do, how buffer capacity
 * is clamped, when filter memory survives SetFactor and ResizeBuffers, and the reported latency.
 * Where a test needs continuity across runs, it passes one shaper to several RunInBlocks calls so
 * that the shaper's state carries over.
 */
#include "dsp/HalfbandOversampler.h"
#include "tests/dsp/HalfbandTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
using namespace halfband_test;
using Signal = std::vector<double>;
using Channels = std::vector<Signal>;

// A stateful process at the raised rate that differs per channel: a chunk that arrives out of order,
// twice, not at all or on the wrong channel changes what it writes.
class ChunkShaper
{
public:
  // Holds one smoothing state per channel, all starting at zero; Run indexes it by channel, so the
  // channel must lie in [0, channels).
  explicit ChunkShaper(int channels) : state(static_cast<std::size_t>(channels), 0.0) {}

  // The state persists between calls, so running a stream as consecutive calls gives the same
  // samples as one call over the whole stream, and only then.
  void Run(const double* in, double* out, int frames, int channel)
  {
    double& s = state[static_cast<std::size_t>(channel)];
    // Channel 0 adds 0.01 and channel 1 adds 0.02, so output written to the wrong channel differs
    // even when the inputs match.
    const double bias = 0.01 * (channel + 1);
    for (int i = 0; i < frames; ++i)
    {
      const double x = in[i];
      // The state is updated before it is used. For example, with s = 0 and x = 1, s becomes 0.25
      // and the output is 1 - 0.5 * 0.0625 + bias = 0.96875 + bias.
      s = 0.75 * s + 0.25 * x;
      out[i] = x - 0.5 * s * s + bias;
    }
  }

private:
  std::vector<double> state;
};

// The lambda holds the shaper by reference, so the shaper must outlive every Process call that
// uses it. Each call runs channels 0 to channels-1 in order, on the frame count the oversampler
// passes.
auto ShaperCallback(ChunkShaper& shaper, int channels)
{
  return [&shaper, channels](double** in, double** out, int frames)
  {
    for (int c = 0; c < channels; ++c)
      shaper.Run(in[c], out[c], frames, c);
  };
}

// One channel's whole stream raised, shaped and lowered in one go with the plain recurrence.
Signal ReferenceRoundTrip(int factorIndex, Signal signal, ChunkShaper& shaper, int channel)
{
  // Each pass doubles the length, using the coefficients of doubling d and a newly built
  // ReferenceChains, so filter memory starts at zero. For example, factorIndex 3 turns 2000
  // samples into 16000.
  for (int d = 0; d < factorIndex; ++d)
    signal = ReferenceChains(kDoublingCoefficients[static_cast<std::size_t>(d)]).Upsample(signal);
  Signal shaped(signal.size());
  // The shaper sees the whole raised stream in a single call, which is the continuous stream the
  // oversampler's callback must reproduce piece by piece.
  shaper.Run(signal.data(), shaped.data(), static_cast<int>(signal.size()), channel);
  // Downsampling undoes the doublings from the highest rate down, so the last set of coefficients
  // used going up is the first used coming down.
  for (int d = factorIndex - 1; d >= 0; --d)
    shaped = ReferenceChains(kDoublingCoefficients[static_cast<std::size_t>(d)]).Downsample(shaped);
  return shaped;
}

// A single shaper serves every channel, because each channel reads and writes only its own state
// slot.
Channels ReferenceRoundTrip(int factorIndex, const Channels& input)
{
  ChunkShaper shaper(static_cast<int>(input.size()));
  Channels out;
  for (std::size_t c = 0; c < input.size(); ++c)
    out.push_back(ReferenceRoundTrip(factorIndex, input[c], shaper, static_cast<int>(c)));
  return out;
}

// The second channel uses a seed 100 higher and a further argument of 0.5, so the two channels
// carry different samples.
Channels StereoNoise(int frames, unsigned seed)
{
  return {Noise(static_cast<std::size_t>(frames), seed),
          Noise(static_cast<std::size_t>(frames), seed + 100, 0.5)};
}

// Feeds the channels block by block through the oversampler, in place or into separate outputs.
Channels RunInBlocks(HalfbandOversampler& oversampler, ChunkShaper& shaper, Channels signal,
                     const std::vector<int>& blocks, bool inPlace = false)
{
  const int channels = static_cast<int>(signal.size());
  // Separate outputs start at zero, so any frame the oversampler fails to write stays visibly
  // wrong.
  Channels output(signal.size(), Signal(signal[0].size(), 0.0));
  std::vector<double*> in(signal.size());
  std::vector<double*> out(signal.size());
  auto callback = ShaperCallback(shaper, channels);
  int offset = 0;
  for (const int n : blocks)
  {
    for (std::size_t c = 0; c < signal.size(); ++c)
    {
      in[c] = signal[c].data() + offset;
      // In place, each output pointer is the input pointer, so Process overwrites the by-value
      // copy of signal that is returned at the end.
      out[c] = inPlace ? in[c] : output[c].data() + offset;
    }
    // In place, the same pointer array is passed as both input and output, which is how the host
    // aliases its buffers.
    oversampler.Process(in.data(), (inPlace ? in : out).data(), n, channels, channels, callback);
    offset += n;
  }
  return inPlace ? signal : output;
}

// Uses a new shaper, for callers that do not carry shaper state from one run to the next.
Channels RunInBlocks(HalfbandOversampler& oversampler, const Channels& signal, const std::vector<int>& blocks)
{
  ChunkShaper shaper(static_cast<int>(signal.size()));
  return RunInBlocks(oversampler, shaper, signal, blocks);
}

// Copies samples [from, to) of every channel; both bounds must lie within every channel's length.
Channels Slice(const Channels& signal, std::size_t from, std::size_t to)
{
  Channels out;
  for (const auto& s : signal)
    out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(from),
                     s.begin() + static_cast<std::ptrdiff_t>(to));
  return out;
}

// Appends each of b's channels to the matching channel of a; b needs at least as many channels as
// a.
Channels Concatenate(const Channels& a, const Channels& b)
{
  Channels out = a;
  for (std::size_t c = 0; c < out.size(); ++c)
    out[c].insert(out[c].end(), b[c].begin(), b[c].end());
  return out;
}

struct SplitCase
{
  int factorIndex;
  // Without block mode the buffers hold one frame, as SizesItsBuffersWithinSaneBounds checks, so
  // every block is cut into one-frame pieces.
  bool blockMode;
  // A value of 0 is raised to a capacity of 1 by ResizeBuffers.
  int bufferFrames;
  int maxBlock; // above the buffer size in most cases: such blocks are run in pieces
  bool inPlace;
};

// The callback must see one continuous raised stream per channel, in order, whatever the host blocks and
// however often a block is cut into pieces; the result equals the whole stream taken at once.
TEST(HalfbandOversampler, MatchesTheReferencePipelineInAnyBlockSplit)
{
  // Covers every factor, both modes, in-place and separate outputs, a prime buffer size (37) and a
  // requested size of 0.
  const std::vector<SplitCase> cases{
      {kFactor1x, true, 512, 900, false},  {kFactor2x, true, 64, 200, true},
      {kFactor4x, true, 512, 700, false},  {kFactor8x, true, 37, 100, true},
      {kFactor16x, true, 128, 300, false}, {kFactor4x, false, 256, 20, true},
      {kFactor2x, true, 0, 5, false},
  };
  constexpr int kFrames = 2000;
  for (const auto& testCase : cases)
  {
    SCOPED_TRACE(::testing::Message()
                 << "factor index " << testCase.factorIndex << ", buffers for " << testCase.bufferFrames
                 << (testCase.blockMode ? "" : ", one frame") << (testCase.inPlace ? ", in place" : ""));
    // The seed depends on the factor, so each case runs on different noise.
    const Channels input = StereoNoise(kFrames, static_cast<unsigned>(testCase.factorIndex) + 1);
    HalfbandOversampler oversampler(testCase.factorIndex, testCase.blockMode, 2, 2);
    oversampler.ResizeBuffers(testCase.bufferFrames);
    ChunkShaper shaper(2);
    // Random block sizes add up to kFrames and are drawn with a fixed seed, 77, so any failure can
    // be reproduced.
    const Channels out = RunInBlocks(oversampler, shaper, input, RandomSplit(kFrames, testCase.maxBlock, 77),
                                     testCase.inPlace);
    const Channels expected = ReferenceRoundTrip(testCase.factorIndex, input);
    // The comparison is exact, not within a tolerance: the oversampler must perform the same
    // arithmetic in the same order as the reference.
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < out[c].size(); ++i)
        ASSERT_EQ(out[c][i], expected[c][i]) << "channel " << c << " sample " << i;
  }
}

// Stores the pointers as integers, so the test can compare addresses and do arithmetic on them
// without dereferencing.
struct Call
{
  int frames;
  std::uintptr_t in[2];
  std::uintptr_t out[2];
};

struct LayoutCase
{
  int factorIndex;
  int bufferFrames;
  int frames;
};

// For each piece of min(bufferFrames, remaining) frames, the callback must run factor times on
// piece-frame chunks that follow each other in one region. For example, at 4x with buffers of 100
// frames and a 250-frame block, the pieces are 100, 100 and 50 frames, giving 12 calls.
TEST(HalfbandOversampler, RunsTheCallbackFactorTimesPerPieceOnConsecutiveChunks)
{
  const std::vector<LayoutCase> cases{
      {kFactor2x, 512, 512}, {kFactor4x, 256, 256}, {kFactor8x, 512, 100},
      {kFactor16x, 64, 200}, {kFactor2x, 1, 3},     {kFactor4x, 100, 250},
  };
  for (const auto& testCase : cases)
  {
    SCOPED_TRACE(::testing::Message() << "factor index " << testCase.factorIndex << ", buffers for "
                                      << testCase.bufferFrames << ", block of " << testCase.frames);
    // The factor is 2 to the power of the index, so kFactor16x gives 16.
    const int factor = 1 << testCase.factorIndex;
    HalfbandOversampler oversampler(testCase.factorIndex, true, 2, 2);
    oversampler.ResizeBuffers(testCase.bufferFrames);
    ASSERT_EQ(oversampler.Factor(), factor);

    std::vector<Call> calls;
    const auto record = [&calls](double** in, double** out, int frames)
    {
      calls.push_back({frames,
                       {reinterpret_cast<std::uintptr_t>(in[0]), reinterpret_cast<std::uintptr_t>(in[1])},
                       {reinterpret_cast<std::uintptr_t>(out[0]), reinterpret_cast<std::uintptr_t>(out[1])}});
      // Copies input to output so that the downsampling stages read defined samples.
      for (int c = 0; c < 2; ++c)
        std::copy_n(in[c], frames, out[c]);
    };
    Channels signal = StereoNoise(testCase.frames, 3);
    double* channels[] = {signal[0].data(), signal[1].data()};
    oversampler.Process(channels, channels, testCase.frames, 2, 2, record);

    std::size_t next = 0;
    for (int offset = 0; offset < testCase.frames; offset += testCase.bufferFrames)
    {
      const int piece = std::min(testCase.bufferFrames, testCase.frames - offset);
      // The length in bytes of the raised region of one piece; with factor 8 and a 100-frame
      // piece, that is 800 doubles.
      const std::uintptr_t span = static_cast<std::uintptr_t>(factor * piece) * sizeof(double);
      // Guards the indexing below, so a call count that is too low fails here and not with an
      // out-of-range read.
      ASSERT_LE(next + static_cast<std::size_t>(factor), calls.size());
      const Call& first = calls[next];
      for (int k = 0; k < factor; ++k, ++next)
      {
        const Call& call = calls[next];
        // Chunk k of a piece starts k * piece doubles after chunk 0, in the same region.
        const std::uintptr_t step = static_cast<std::uintptr_t>(k * piece) * sizeof(double);
        EXPECT_EQ(call.frames, piece);
        for (int c = 0; c < 2; ++c)
        {
          EXPECT_EQ(call.in[c], first.in[c] + step) << "chunk " << k << " input " << c;
          EXPECT_EQ(call.out[c], first.out[c] + step) << "chunk " << k << " output " << c;
        }
      }
      // the four regions of this piece do not overlap
      const std::uintptr_t starts[] = {first.in[0], first.in[1], first.out[0], first.out[1]};
      // Comparing a start with itself passes through the a == b branch; any two distinct regions
      // must not overlap.
      for (const auto a : starts)
        for (const auto b : starts)
          EXPECT_TRUE(a == b || a + span <= b || b + span <= a);
    }
    // Any call beyond those the pieces account for is an error.
    EXPECT_EQ(next, calls.size());
  }
}

// At 1x the callback runs once on the caller's own pointer arrays and the full 100 frames, even
// though the buffers hold only 16.
TEST(HalfbandOversampler, AtOneTimesHandsTheCallerItsOwnArraysWhateverTheBufferSize)
{
  HalfbandOversampler oversampler(kFactor1x, true, 2, 2);
  oversampler.ResizeBuffers(16);
  Signal a(100, 1.0), b(100, 2.0), outA(100, 0.0), outB(100, 0.0);
  double* inputs[] = {a.data(), b.data()};
  double* outputs[] = {outA.data(), outB.data()};
  int calls = 0;
  oversampler.Process(inputs, outputs, 100, 2, 2,
                      [&](double** in, double** out, int frames)
                      {
                        ++calls;
                        EXPECT_EQ(in, inputs);
                        EXPECT_EQ(out, outputs);
                        EXPECT_EQ(frames, 100);
                        for (int i = 0; i < frames; ++i)
                          out[1][i] = 3.0 * in[1][i];
                      });
  EXPECT_EQ(calls, 1);
  // Output channel 0 stays zero because the callback writes only channel 1, which shows that at 1x
  // Process does not copy input to output itself.
  EXPECT_EQ(outA, Signal(100, 0.0));
  EXPECT_EQ(outB, Signal(100, 6.0));
}

// A block of zero or negative frames must still call the callback factor times with n = 0, must
// write nothing, and must leave the filter state as if the call had never happened.
TEST(HalfbandOversampler, AnEmptyBlockTouchesNoSampleAndNoState)
{
  for (const int factorIndex : {kFactor1x, kFactor2x, kFactor4x, kFactor8x, kFactor16x})
  {
    for (const int frames : {0, -3})
    {
      SCOPED_TRACE(::testing::Message() << "factor index " << factorIndex << ", " << frames << " frames");
      const Channels first = StereoNoise(300, 8);
      const Channels second = StereoNoise(300, 9);
      HalfbandOversampler interrupted(factorIndex, true, 2, 2);
      HalfbandOversampler straight(factorIndex, true, 2, 2);
      ChunkShaper shaper(2);
      // Without ResizeBuffers, the 300 frames run against the default block capacity.
      RunInBlocks(interrupted, shaper, first, {300});

      Channels sentinels(4, Signal(4, 7.0));
      double* inputs[] = {sentinels[0].data(), sentinels[1].data()};
      double* outputs[] = {sentinels[2].data(), sentinels[3].data()};
      int calls = 0;
      interrupted.Process(inputs, outputs, frames, 2, 2,
                          [&calls](double**, double**, int n)
                          {
                            ++calls;
                            EXPECT_EQ(n, 0);
                          });
      // One call per chunk: for example, kFactor8x gives 8 calls, each with n = 0.
      EXPECT_EQ(calls, 1 << factorIndex);
      EXPECT_EQ(sentinels, Channels(4, Signal(4, 7.0)));

      // The straight path gets its own shaper, fed with the same first stream, so both shapers are
      // in the same state before the comparison.
      ChunkShaper straightShaper(2);
      RunInBlocks(straight, straightShaper, first, {300});
      EXPECT_EQ(RunInBlocks(interrupted, shaper, second, {300}),
                RunInBlocks(straight, straightShaper, second, {300}));
    }
  }
}

// Running only channel 0 for a while must neither advance nor disturb channel 1.
TEST(HalfbandOversampler, ChannelsLeftOutOfABlockKeepTheirState)
{
  // Channel 0 will see a, then b, then c; channel 1 sees only a and then c, because it is left out
  // of the middle block.
  const Channels a = StereoNoise(300, 20);
  const Channels b = StereoNoise(300, 21);
  const Channels c = StereoNoise(300, 22);
  HalfbandOversampler oversampler(kFactor4x, true, 2, 2);
  oversampler.ResizeBuffers(128);
  ChunkShaper shaper(2);

  const Channels outA = RunInBlocks(oversampler, shaper, a, {300});
  Signal outB0(300, 0.0);
  Signal outB1(300, 5.0);
  Signal b0 = b[0];
  // Channel 1's input is null, and with counts of 1 the oversampler must never read it.
  double* inputs[] = {b0.data(), nullptr};
  double* outputs[] = {outB0.data(), outB1.data()};
  // The callback runs only shaper channel 0, so the shaper's state for channel 1 is also left
  // where block a put it.
  oversampler.Process(inputs, outputs, 300, 1, 1, ShaperCallback(shaper, 1));
  // The 5.0 sentinel shows that output channel 1 was not written while it was left out.
  EXPECT_EQ(outB1, Signal(300, 5.0));
  const Channels outC = RunInBlocks(oversampler, shaper, c, {300});

  ChunkShaper referenceShaper(2);
  Signal stream0 = a[0];
  stream0.insert(stream0.end(), b[0].begin(), b[0].end());
  stream0.insert(stream0.end(), c[0].begin(), c[0].end());
  Signal stream1 = a[1];
  stream1.insert(stream1.end(), c[1].begin(), c[1].end());
  // Each channel's expected output is its own concatenated stream run in one go, using the shared
  // reference shaper with that channel's state slot.
  const Signal expected0 = ReferenceRoundTrip(kFactor4x, stream0, referenceShaper, 0);
  const Signal expected1 = ReferenceRoundTrip(kFactor4x, stream1, referenceShaper, 1);

  Signal got0 = outA[0];
  got0.insert(got0.end(), outB0.begin(), outB0.end());
  got0.insert(got0.end(), outC[0].begin(), outC[0].end());
  Signal got1 = outA[1];
  got1.insert(got1.end(), outC[1].begin(), outC[1].end());
  EXPECT_EQ(got0, expected0);
  EXPECT_EQ(got1, expected1);
}

// Four channels are passed to an object built for two: only the first two are processed, and the
// other two keep their 4.0 samples.
TEST(HalfbandOversampler, ChannelCountsAboveTheBuiltOnesAreCut)
{
  const Channels input = StereoNoise(200, 30);
  HalfbandOversampler oversampler(kFactor2x, true, 2, 2);
  Channels work = {input[0], input[1], Signal(200, 4.0), Signal(200, 4.0)};
  double* channels[] = {work[0].data(), work[1].data(), work[2].data(), work[3].data()};
  ChunkShaper shaper(2);
  oversampler.Process(channels, channels, 200, 4, 4, ShaperCallback(shaper, 2));
  // The callback processes only two channels, matching the two that are built.
  const Channels expected = ReferenceRoundTrip(kFactor2x, input);
  EXPECT_EQ(work[0], expected[0]);
  EXPECT_EQ(work[1], expected[1]);
  EXPECT_EQ(work[2], Signal(200, 4.0));
  EXPECT_EQ(work[3], Signal(200, 4.0));
}

// Calling ResizeBuffers again with an unchanged size, after use, must clear filter memory, so that
// the next run equals that of an object that was never used.
TEST(HalfbandOversampler, ResizingBuffersMatchesAFreshObject)
{
  for (const int factorIndex : {kFactor1x, kFactor2x, kFactor4x, kFactor8x, kFactor16x})
  {
    SCOPED_TRACE(::testing::Message() << "factor index " << factorIndex);
    HalfbandOversampler used(factorIndex, true, 2, 2);
    used.ResizeBuffers(200);
    RunInBlocks(used, StereoNoise(1000, 40), {200, 200, 200, 200, 200});
    used.ResizeBuffers(200);

    HalfbandOversampler fresh(factorIndex, true, 2, 2);
    fresh.ResizeBuffers(200);
    const Channels input = StereoNoise(1000, 41);
    EXPECT_EQ(RunInBlocks(used, input, {200, 200, 200, 200, 200}),
              RunInBlocks(fresh, input, {200, 200, 200, 200, 200}));
  }
}

// Setting the factor already in use keeps the filter memory and the 300-frame capacity, so the two
// halves join seamlessly.
TEST(HalfbandOversampler, SettingTheSameFactorKeepsTheFilterMemory)
{
  const Channels input = StereoNoise(600, 50);
  HalfbandOversampler interrupted(kFactor4x, true, 2, 2);
  interrupted.ResizeBuffers(300);
  HalfbandOversampler straight(kFactor4x, true, 2, 2);
  straight.ResizeBuffers(300);
  ChunkShaper shaper(2);
  const Channels first = RunInBlocks(interrupted, shaper, Slice(input, 0, 300), {300});
  interrupted.SetFactor(kFactor4x);
  EXPECT_EQ(interrupted.BlockCapacity(), 300);
  const Channels second = RunInBlocks(interrupted, shaper, Slice(input, 300, 600), {300});
  EXPECT_EQ(Concatenate(first, second), RunInBlocks(straight, input, {300, 300}));
}

// Switching to a different factor clears filter memory and returns the capacity to
// kDefaultBlockFrames, regardless of the earlier ResizeBuffers(1024).
TEST(HalfbandOversampler, AnotherFactorStartsFromSilenceWithBuffersFor512Frames)
{
  HalfbandOversampler switched(kFactor4x, true, 2, 2);
  switched.ResizeBuffers(1024);
  RunInBlocks(switched, StereoNoise(1000, 60), {1000});
  switched.SetFactor(kFactor2x);
  EXPECT_EQ(switched.FactorIndex(), kFactor2x);
  EXPECT_EQ(switched.Factor(), 2);
  EXPECT_EQ(switched.BlockCapacity(), HalfbandOversampler::kDefaultBlockFrames);

  HalfbandOversampler fresh(kFactor2x, true, 2, 2);
  const Channels input = StereoNoise(700, 61);
  // Neither object was resized, so both cut the 700 frames against the same default capacity.
  EXPECT_EQ(RunInBlocks(switched, input, {700}), RunInBlocks(fresh, input, {700}));
}

// An index outside the table leaves the constructor at kFactor1x, and makes SetFactor a no-op that
// keeps the factor, the capacity and the filter memory.
TEST(HalfbandOversampler, AFactorIndexOutsideTheTableChangesNothing)
{
  for (const int index : {-1, 5, 31, INT_MIN})
  {
    SCOPED_TRACE(::testing::Message() << "index " << index);
    HalfbandOversampler built(index, true, 2, 2);
    EXPECT_EQ(built.FactorIndex(), kFactor1x);
    EXPECT_EQ(built.Factor(), 1);

    const Channels input = StereoNoise(600, 70);
    HalfbandOversampler interrupted(kFactor8x, true, 2, 2);
    interrupted.ResizeBuffers(300);
    HalfbandOversampler straight(kFactor8x, true, 2, 2);
    straight.ResizeBuffers(300);
    ChunkShaper shaper(2);
    const Channels first = RunInBlocks(interrupted, shaper, Slice(input, 0, 300), {300});
    interrupted.SetFactor(index);
    EXPECT_EQ(interrupted.FactorIndex(), kFactor8x);
    EXPECT_EQ(interrupted.BlockCapacity(), 300);
    const Channels second = RunInBlocks(interrupted, shaper, Slice(input, 300, 600), {300});
    EXPECT_EQ(Concatenate(first, second), RunInBlocks(straight, input, {300, 300}));
  }
}

struct CapacityCase
{
  bool blockMode;
  int requested;
  int expected;
};

// Capacity is clamped to at least 1 and at most kMaxBlockFrames; without block mode it is always
// 1, whatever size is requested.
TEST(HalfbandOversampler, SizesItsBuffersWithinSaneBounds)
{
  const std::vector<CapacityCase> cases{
      {true, 256, 256}, {true, 0, 1},  {true, -7, 1}, {true, INT_MAX, HalfbandOversampler::kMaxBlockFrames},
      {false, 4096, 1}, {false, 0, 1},
  };
  for (const auto& testCase : cases)
  {
    SCOPED_TRACE(::testing::Message()
                 << testCase.requested << (testCase.blockMode ? "" : " without block mode"));
    HalfbandOversampler oversampler(kFactor8x, testCase.blockMode, 2, 2);
    // Before any ResizeBuffers, block mode starts at kDefaultBlockFrames and one-frame mode at 1.
    EXPECT_EQ(oversampler.BlockCapacity(), testCase.blockMode ? HalfbandOversampler::kDefaultBlockFrames : 1);
    oversampler.ResizeBuffers(testCase.requested);
    EXPECT_EQ(oversampler.BlockCapacity(), testCase.expected);
  }
}


// The delay the oversampler reports is the group delay at DC of its round trip, which for any stable filter
// equals the centroid of its impulse response: sum n h[n] / sum h[n].
TEST(HalfbandOversampler, ReportsTheDelayOfItsRoundTripAsMeasuredOnAnImpulse)
{
  // A long buffer lets the impulse response decay before the end, so that the sums below cover all
  // of it.
  constexpr int kFrames = 8192;
  // The impulse is placed at 100, so the centroid minus 100 gives the delay.
  constexpr int kImpulseAt = 100;
  for (const int factorIndex : {kFactor1x, kFactor2x, kFactor4x, kFactor8x, kFactor16x})
  {
    SCOPED_TRACE(::testing::Message() << "factor index " << factorIndex);
    HalfbandOversampler oversampler(factorIndex, true, 1, 1);
    oversampler.ResizeBuffers(kFrames);
    Signal samples(kFrames, 0.0);
    samples[kImpulseAt] = 1.0;
    double* channels[] = {samples.data()};
    oversampler.Process(channels, channels, kFrames, 1, 1,
                        [](double** in, double** out, int n)
                        {
                          // At 1x in place the two pointers are equal, and the copy is skipped.
                          if (in[0] != out[0])
                            std::copy(in[0], in[0] + n, out[0]);
                        });
    double moment = 0.0;
    double area = 0.0;
    for (int n = 0; n < kFrames; ++n)
    {
      moment += n * samples[static_cast<std::size_t>(n)];
      area += samples[static_cast<std::size_t>(n)];
    }
    EXPECT_NEAR(area, 1.0, 1e-12); // unit gain at DC
    // For example, a reported latency L puts the centroid at 100 + L host samples.
    EXPECT_NEAR(moment / area - kImpulseAt, HalfbandOversampler::Latency(factorIndex), 1e-9);
    EXPECT_EQ(oversampler.Latency(), HalfbandOversampler::Latency(factorIndex));
  }
  // Indexes below the table report 0, and indexes above it report the 16x value.
  EXPECT_EQ(HalfbandOversampler::Latency(-1), 0.0);
  EXPECT_EQ(HalfbandOversampler::Latency(kFactor16x + 1), HalfbandOversampler::Latency(kFactor16x));
}

// After Reserve, every switch of factor and block size within the room keeps the buffers where they are,
// and gives the samples a fresh object of that factor and size gives.
TEST(HalfbandOversampler, SwitchesWithinItsReservedRoomLikeAFreshObject)
{
  HalfbandOversampler reserved(kFactor1x, true, 2, 2);
  // Every step below keeps factor times block size within 8 × 256 = 2048; for example, 4 × 512 =
  // 2048 and 8 × 100 = 800.
  reserved.Reserve(kFactor8x, 256);
  const struct
  {
    int factorIndex;
    int blockSize;
  } steps[] = {{kFactor8x, 256}, {kFactor2x, 64}, {kFactor4x, 512}, {kFactor8x, 100}, {kFactor1x, 256}};
  for (const auto& step : steps)
  {
    SCOPED_TRACE(::testing::Message() << "factor index " << step.factorIndex << ", block " << step.blockSize);
    reserved.SetFactor(step.factorIndex);
    reserved.ResizeBuffers(step.blockSize);
    // Within the reserved room the capacity becomes exactly the requested block size.
    EXPECT_EQ(reserved.BlockCapacity(), step.blockSize);
    HalfbandOversampler fresh(step.factorIndex, true, 2, 2);
    fresh.ResizeBuffers(step.blockSize);
    // Three blocks of the step's size; the seed differs with the factor.
    const Channels input = StereoNoise(3 * step.blockSize, 90 + step.factorIndex);
    const std::vector<int> blocks(3, step.blockSize);
    EXPECT_EQ(RunInBlocks(reserved, input, blocks), RunInBlocks(fresh, input, blocks));
  }
}

} // namespace
