#pragma once

// What the block-path benchmarks share: program-like material, a plug-in object prepared as they run it,
// and the per-frame counters.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench_support
{

constexpr int kRate = 48000;

// Program-like material: noise at about -12 dBFS, different per channel.
inline std::vector<double> Noise(std::size_t frames, unsigned seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> draw(0.0, 0.25);
  std::vector<double> s(frames);
  for (double& x : s)
    x = draw(rng);
  return s;
}

inline void Report(benchmark::State& state, long long frames)
{
  state.SetItemsProcessed(frames);
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

// 48 kHz stereo, analog stages on, threshold -20 dB, ratio index 1, the given oversampling choice (0 "Auto",
// which is 4x at 48 kHz; 1 "2x"; 2 "4x"; 3 "8x"), transport running.
inline std::unique_ptr<TarvikX8VBusCompressor> Prepared(int blockSize, double oversamplingChoice)
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin(CreatePluginObject({}));
  plugin->HostInitialize();
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(blockSize);
  plugin->SetConnectedInputCount(2);
  plugin->SetTransportIsRunning(true);
  plugin->HandleReset();
  plugin->HostAutomation(kThreshold, 30.0 / 50.0, 0); // -20 dB
  plugin->HostAutomation(kRatio, 0.5, 0);
  plugin->HostAutomation(kOversampling, oversamplingChoice / 3.0, 0);
  return plugin;
}

// Blocks taken round-robin from 65536 frames of noise, into buffers of their own.
struct Blocks
{
  explicit Blocks(int size) : blockSize(size), left(Noise(kLength, 1)), right(Noise(kLength, 2)) {}
  static constexpr std::size_t kLength = 1 << 16;

  // Copies the next block into the work buffers and returns them.
  double** Next()
  {
    if (at + static_cast<std::size_t>(blockSize) > kLength)
      at = 0;
    std::copy_n(left.begin() + static_cast<long>(at), blockSize, workLeft.begin());
    std::copy_n(right.begin() + static_cast<long>(at), blockSize, workRight.begin());
    at += static_cast<std::size_t>(blockSize);
    channels[0] = workLeft.data();
    channels[1] = workRight.data();
    return channels;
  }
  // The next block through the plug-in, in place.
  void Next(TarvikX8VBusCompressor& plugin)
  {
    double** work = Next();
    plugin.ProcessBuffers(work, work, blockSize);
  }

  int blockSize;
  std::vector<double> left, right;
  std::vector<double> workLeft = std::vector<double>(static_cast<std::size_t>(blockSize));
  std::vector<double> workRight = std::vector<double>(static_cast<std::size_t>(blockSize));
  double* channels[2] = {nullptr, nullptr};
  std::size_t at = 0;
};

} // namespace bench_support
