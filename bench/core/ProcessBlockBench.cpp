// ProcessBlock at 48 kHz stereo with the analog stages on, per stereo frame and as a real-time factor,
// beside its parts run in sequence without the plug-in around them; block sizes; and silence after a burst.
#include "bench/core/ProcessBlockBenchSupport.h"
#include "dsp/HalfbandOversampler.h"
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace bench_support;

// Arg 0: the oversampling choice (1 "2x", 0 "Auto" = 4x at 48 kHz, 3 "8x").
void BM_ProcessBlock(benchmark::State& state)
{
  auto plugin = Prepared(512, static_cast<double>(state.range(0)));
  Blocks blocks(512);
  for (int i = 0; i < 200; ++i) // settle, and take the reset out of the timing
    blocks.Next(*plugin);
  for (auto _ : state)
    blocks.Next(*plugin);
  state.SetLabel(std::to_string(plugin->OversamplingFactorInUse()) + "x");
  Report(state, state.iterations() * 512);
}
BENCHMARK(BM_ProcessBlock)->Arg(1)->Arg(0)->Arg(3);

// The same work as the parts alone, in the chain's order, on one 512-frame block: meter, pre stages,
// oversampled compressors with the mix, post stages. Arg 0: the oversampler's factor index.
void BM_PartsInSequence(benchmark::State& state)
{
  const int index = static_cast<int>(state.range(0));
  const int factor = 1 << index;
  AutoGainVU meter;
  meter.Prepare(kRate);
  meter.numChannels = 2;
  AnalogStage pre[2], post[2];
  CompressorChannel compressors[2];
  for (int c = 0; c < 2; ++c)
  {
    pre[c].SetSampleRate(kRate);
    post[c].SetSampleRate(kRate);
    compressors[c].SetSampleRate(factor * kRate);
    compressors[c].SetThreshold(-20);
    compressors[c].SetRatio(0);
    compressors[c].SetAttack(0);
    compressors[c].SetRelease(0);
  }
  HalfbandOversampler oversampler(index, true, 2, 2);
  oversampler.ResizeBuffers(512);
  Blocks source(512);
  std::size_t at = 0;
  for (auto _ : state)
  {
    if (at + 512 > Blocks::kLength)
      at = 0;
    std::copy_n(source.left.begin() + static_cast<long>(at), 512, source.workLeft.begin());
    std::copy_n(source.right.begin() + static_cast<long>(at), 512, source.workRight.begin());
    at += 512;
    double* ch[2] = {source.workLeft.data(), source.workRight.data()};
    meter.Process(ch, 512);
    for (int c = 0; c < 2; ++c)
      pre[c].Process(ch[c], 512);
    oversampler.Process(ch, ch, 512, 2, 2,
                        [&](double** in, double** out, int n)
                        {
                          for (int c = 0; c < 2; ++c)
                            std::copy_n(in[c], n, out[c]);
                          CompressorChannel::ProcessStereo(compressors[0], compressors[1], in[0], in[1], n);
                          for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < n; ++i)
                              out[c][i] = 1.0 * in[c][i] + 0.0 * out[c][i];
                        });
    for (int c = 0; c < 2; ++c)
      post[c].Process(ch[c], 512);
    benchmark::DoNotOptimize(ch[0][0]);
  }
  state.SetLabel(std::to_string(factor) + "x");
  Report(state, state.iterations() * 512);
}
BENCHMARK(BM_PartsInSequence)->Arg(kFactor2x)->Arg(kFactor4x)->Arg(kFactor8x);

// "Auto" (4x) at several host block sizes.
void BM_ProcessBlockSizes(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  auto plugin = Prepared(size, 0);
  Blocks blocks(size);
  for (int i = 0; i < 20 + 100000 / size; ++i)
    blocks.Next(*plugin);
  for (auto _ : state)
    blocks.Next(*plugin);
  Report(state, state.iterations() * size);
}
BENCHMARK(BM_ProcessBlockSizes)->Arg(16)->Arg(64)->Arg(512)->Arg(4096);

// Silence after a one-second burst, timed after arg 0 seconds of silence: no slower than at once.
void BM_SilenceAfterBurst(benchmark::State& state)
{
  auto plugin = Prepared(512, 0);
  Blocks burst(512);
  for (int i = 0; i < kRate / 512; ++i)
    burst.Next(*plugin);
  std::vector<double> left(512, 0.0), right(512, 0.0);
  const auto silentBlock = [&]
  {
    std::fill(left.begin(), left.end(), 0.0);
    std::fill(right.begin(), right.end(), 0.0);
    double* channels[2] = {left.data(), right.data()};
    plugin->ProcessBuffers(channels, channels, 512);
  };
  for (long long i = 0; i < state.range(0) * kRate / 512; ++i)
    silentBlock();
  for (auto _ : state)
    silentBlock();
  Report(state, state.iterations() * 512);
}
BENCHMARK(BM_SilenceAfterBurst)->Arg(0)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace
