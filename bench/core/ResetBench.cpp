// The blocks around a reset, beside the steady blocks of ProcessBlockBench.cpp (BM_ProcessBlock/0 is the
// same 4x block at 48 kHz): the first block of a fresh instance after the host's set-up (whose automation
// asks for a reset, as a host's first block often does), and a block whose host automation switches the
// oversampling factor (a reset on the audio thread). Neither should cost more than twice a steady block.
#include "bench/core/ProcessBlockBenchSupport.h"

namespace
{
using namespace bench_support;

constexpr int kBlock = 512;

void BM_FirstBlockOfAFreshInstance(benchmark::State& state)
{
  Blocks blocks(kBlock);
  for (auto _ : state)
  {
    state.PauseTiming();
    auto plugin = Prepared(kBlock, 0);
    state.ResumeTiming();
    blocks.Next(*plugin);
    state.PauseTiming();
    plugin.reset();
    state.ResumeTiming();
  }
  Report(state, state.iterations() * kBlock);
}
BENCHMARK(BM_FirstBlockOfAFreshInstance);

// Each timed block switches from 2x to "Auto" (4x at 48 kHz); an untimed block switches back.
void BM_BlockThatSwitchesTheOversampling(benchmark::State& state)
{
  auto plugin = Prepared(kBlock, 0);
  Blocks blocks(kBlock);
  for (int i = 0; i < 50; ++i)
    blocks.Next(*plugin);
  for (auto _ : state)
  {
    state.PauseTiming();
    plugin->HostAutomation(kOversampling, 1.0 / 3.0, 0);
    blocks.Next(*plugin);
    plugin->HostAutomation(kOversampling, 0.0, 0);
    state.ResumeTiming();
    blocks.Next(*plugin);
  }
  Report(state, state.iterations() * kBlock);
}
BENCHMARK(BM_BlockThatSwitchesTheOversampling);
} // namespace
