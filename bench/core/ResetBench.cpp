// The blocks around a reset, beside the steady blocks of ProcessBlockBench.cpp (BM_ProcessBlock/0 is
// the same 4x block at 48 kHz): the first block of a fresh instance after the host's set-up, and a block
// whose host automation switches the oversampling factor (a reset on the audio thread). Neither should
// cost more than twice a steady block.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 512;

// A fresh instance as a host sets it up on its main thread: initialised, rate and largest block, reset.
std::unique_ptr<TarvikX8VBusCompressor> SetUp()
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin(CreatePluginObject({}));
  plugin->HostInitialize();
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(kBlock);
  plugin->SetConnectedInputCount(2);
  plugin->SetTransportIsRunning(true);
  plugin->HandleReset();
  plugin->HostAutomation(kThreshold, 30.0 / 50.0, 0); // -20 dB
  return plugin;
}

struct Block
{
  Block()
  {
    for (int i = 0; i < kBlock; ++i)
    {
      source[0][static_cast<std::size_t>(i)] = 0.3 * std::sin(2.0 * std::numbers::pi * 0.011 * i);
      source[1][static_cast<std::size_t>(i)] = 0.3 * std::sin(2.0 * std::numbers::pi * 0.017 * i);
    }
  }
  void RunOn(TarvikX8VBusCompressor& plugin)
  {
    work[0] = source[0];
    work[1] = source[1];
    double* channels[2] = {work[0].data(), work[1].data()};
    plugin.ProcessBuffers(channels, channels, kBlock);
  }
  std::vector<double> source[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<double> work[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
};

void ReportPerFrame(benchmark::State& state)
{
  state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FirstBlockOfAFreshInstance(benchmark::State& state)
{
  Block block;
  for (auto _ : state)
  {
    state.PauseTiming();
    auto plugin = SetUp();
    state.ResumeTiming();
    block.RunOn(*plugin);
    state.PauseTiming();
    plugin.reset();
    state.ResumeTiming();
  }
  ReportPerFrame(state);
}
BENCHMARK(BM_FirstBlockOfAFreshInstance)->Unit(benchmark::kMicrosecond);

// Each timed block switches from 2x to "Auto" (4x at 48 kHz); an untimed block switches back.
void BM_BlockThatSwitchesTheOversampling(benchmark::State& state)
{
  auto plugin = SetUp();
  Block block;
  for (int i = 0; i < 50; ++i)
    block.RunOn(*plugin);
  for (auto _ : state)
  {
    state.PauseTiming();
    plugin->HostAutomation(kOversampling, 1.0 / 3.0, 0);
    block.RunOn(*plugin);
    plugin->HostAutomation(kOversampling, 0.0, 0);
    state.ResumeTiming();
    block.RunOn(*plugin);
  }
  ReportPerFrame(state);
}
BENCHMARK(BM_BlockThatSwitchesTheOversampling)->Unit(benchmark::kMicrosecond);
} // namespace
