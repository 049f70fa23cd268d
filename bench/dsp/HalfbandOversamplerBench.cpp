/*
 * Times HalfbandOversampler's stereo up-and-down round trip at 2x, 4x and 8x on 512-frame blocks.
 * The callback only copies, so the figure is the oversampler's own cost. One instance, sized once,
 * processes the same pair of buffers in place every iteration.
 */
#include "dsp/HalfbandOversampler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Stereo round trip at one host block per iteration with a callback that only copies; reports the time per
// host sample frame.
void BM_StereoRoundTrip(benchmark::State& state)
{
  const int factorIndex = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  HalfbandOversampler oversampler(factorIndex, true, 2, 2);
  oversampler.ResizeBuffers(frames);
  std::vector<double> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
  {
    left[static_cast<std::size_t>(i)] = 0.5 * std::sin(0.01 * i);
    right[static_cast<std::size_t>(i)] = 0.5 * std::cos(0.013 * i);
  }
  // Input and output are the same arrays, so each pass runs on the previous pass's output.
  double* channels[] = {left.data(), right.data()};
  const auto copy = [](double** in, double** out, int n)
  {
    std::copy_n(in[0], n, out[0]);
    std::copy_n(in[1], n, out[1]);
  };
  for (auto _ : state)
  {
    oversampler.Process(channels, channels, frames, 2, 2, copy);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  // Frames times iterations over time, inverted, gives seconds per host frame: 512 frames at 5 µs
  // per iteration reads about 9.8 ns.
  state.counters["per_host_frame"] =
      benchmark::Counter(static_cast<double>(frames),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StereoRoundTrip)
    ->ArgNames({"factorIndex", "frames"})
    ->Args({kFactor2x, 512})
    ->Args({kFactor4x, 512})
    ->Args({kFactor8x, 512});

} // namespace
