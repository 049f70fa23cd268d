#include "dsp/HalfbandOversampler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

// Linked with the shared allocation counter, so a Process that allocated would show.
namespace
{

struct Compressor
{
  double gain = 1.0;
};

TEST(HalfbandOversamplerRealtime, ProcessAllocatesNothingWithACapturingCallback)
{
  for (const int factorIndex : {kFactor1x, kFactor2x, kFactor4x, kFactor8x, kFactor16x})
  {
    SCOPED_TRACE(::testing::Message() << "factor index " << factorIndex);
    HalfbandOversampler oversampler(factorIndex, true, 2, 2);
    oversampler.ResizeBuffers(256);
    std::vector<double> left(1000, 0.25), right(1000, -0.25);
    double* channels[] = {left.data(), right.data()};
    Compressor first, second;
    int count = 2;
    bool compIn = true;
    double mix = 0.5;

    const tarvik::test::AllocationCount allocations;
    // blocks both within and beyond the buffer size
    for (const int frames : {256, 1000, 0})
      oversampler.Process(channels, channels, frames, 2, 2,
                          [count, a = &first, b = &second, compIn, mix](double** in, double** out, int n)
                          {
                            Compressor* const compressors[] = {a, b};
                            for (int c = 0; c < count; ++c)
                              for (int i = 0; i < n; ++i)
                                out[c][i] = mix * (compIn ? compressors[c]->gain : 1.0) * in[c][i];
                          });
    EXPECT_EQ(allocations.Events(), 0);
  }
}

} // namespace

namespace
{
// The plug-in reserves room on the main thread at set-up and then switches factor and block size on the
// audio thread, where nothing may allocate.
TEST(HalfbandOversamplerRealtime, SwitchingWithinTheReservedRoomAllocatesNothing)
{
  HalfbandOversampler oversampler(kFactor1x, true, 2, 2);
  oversampler.Reserve(kFactor8x, 1024);
  std::vector<double> left(1024, 0.25), right(1024, -0.25);
  double* channels[] = {left.data(), right.data()};

  const tarvik::test::AllocationCount allocations;
  for (const int factorIndex : {kFactor8x, kFactor2x, kFactor4x, kFactor1x, kFactor8x})
  {
    oversampler.SetFactor(factorIndex);
    for (const int blockSize : {1024, 64, 512})
    {
      oversampler.ResizeBuffers(blockSize);
      oversampler.Process(channels, channels, blockSize, 2, 2,
                          [](double** in, double** out, int n)
                          {
                            for (int c = 0; c < 2; ++c)
                              for (int i = 0; i < n; ++i)
                                out[c][i] = 0.5 * in[c][i];
                          });
    }
  }
  EXPECT_EQ(allocations.Events(), 0);
}
} // namespace
