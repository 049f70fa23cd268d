#include "engine/AnalogStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// Mode 0 as the plug-in runs it: saturation and hiss on, one host block per call.
void BM_AnalogStageModeZero(benchmark::State& state)
{
  const int block = static_cast<int>(state.range(0));
  AnalogStage stage(0.0);
  stage.hissLevel = 3.1622776601691746e-06;
  std::vector<double> input(static_cast<std::size_t>(block));
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = 0.8 * std::sin(0.031 * static_cast<double>(i));
  std::vector<double> buffer(input.size());
  for (auto _ : state)
  {
    buffer = input;
    stage.Process(buffer.data(), block);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_AnalogStageModeZero)->Arg(64)->Arg(512)->Arg(4096);

} // namespace
