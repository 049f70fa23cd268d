#include "dsp/HalfbandOversampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Every allocation of this test program passes through here, so a Process that allocated would show.
namespace
{
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

// GCC cannot see that these frees match the malloc above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

    const long before = allocations.load();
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
    EXPECT_EQ(allocations.load(), before);
  }
}

} // namespace
