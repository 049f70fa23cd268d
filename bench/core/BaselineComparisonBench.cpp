// Today's audio path beside the frozen baseline of bench/baseline, in one process and one run. Every
// benchmark hands the same blocks to the live code and to the baseline, times the two alternately, and
// reports both per stereo frame at the host rate (live_ns, base_ns) and their ratio (live / baseline: below
// 1 is faster). The benchmark's own time is the live code's. See bench/README.md.
#include "bench/baseline/AnalogStage.h"
#include "bench/baseline/AutoGainVU.h"
#include "bench/baseline/CompressorChannel.h"
#include "bench/baseline/HalfbandOversampler.h"
#include "bench/core/BaselinePathSupport.h"
#include "dsp/HalfbandOversampler.h"
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace bench_support;

constexpr int kBlock = 512;
// Each stage's component offset where the benchmark builds stages itself (the plug-in draws them).
constexpr std::array<double, 4> kComponentOffsets{0.03, -0.05, 0.07, -0.01};

// One side of a comparison: prepare (untimed) takes the block in hand, run (timed) processes it.
struct Side
{
  std::function<void()> prepare;
  std::function<void()> run;
};

double Seconds(const Side& side)
{
  side.prepare();
  const auto start = std::chrono::steady_clock::now();
  side.run();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

// Per iteration: next (untimed) makes the next block, then live and baseline process it, each going first
// in every other iteration.
void Compare(benchmark::State& state, const std::function<void()>& next, const Side& live, const Side& base)
{
  double liveSeconds = 0.0;
  double baseSeconds = 0.0;
  bool liveFirst = true;
  for (auto _ : state)
  {
    next();
    double l = 0.0;
    double b = 0.0;
    if (liveFirst)
    {
      l = Seconds(live);
      b = Seconds(base);
    }
    else
    {
      b = Seconds(base);
      l = Seconds(live);
    }
    liveFirst = !liveFirst;
    state.SetIterationTime(l);
    liveSeconds += l;
    baseSeconds += b;
  }
  const double frames = static_cast<double>(state.iterations() * kBlock);
  state.counters["live_ns"] = liveSeconds / frames * 1e9;
  state.counters["base_ns"] = baseSeconds / frames * 1e9;
  state.counters["ratio"] = liveSeconds / baseSeconds;
}

double Fastest(const std::vector<double>& v)
{
  return *std::min_element(v.begin(), v.end());
}

// Repetitions report the fastest run beside the mean and median.
benchmark::internal::Benchmark* Configured(benchmark::internal::Benchmark* b)
{
  return b->UseManualTime()->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);
}

std::string FactorLabel(int factorIndex)
{
  return std::to_string(1 << factorIndex) + "x";
}

// A stereo block buffer of its own for one side.
struct StereoBuffer
{
  explicit StereoBuffer(std::size_t frames) : left(frames), right(frames) {}
  void CopyFrom(const double* const* from)
  {
    std::copy_n(from[0], left.size(), left.begin());
    std::copy_n(from[1], right.size(), right.begin());
  }
  double** Channels()
  {
    channels[0] = left.data();
    channels[1] = right.data();
    return channels;
  }
  std::vector<double> left, right;
  double* channels[2] = {nullptr, nullptr};
};

double LargestDifference(const StereoBuffer& a, const StereoBuffer& b)
{
  double largest = 0.0;
  for (std::size_t i = 0; i < a.left.size(); ++i)
    largest = std::max({largest, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
  return largest;
}

// ---- the whole block path ----

// The plug-in's ProcessBlock against the baseline path, 48 kHz stereo, block 512, analog stages on,
// threshold -20 dB, ratio index 1. Arg 0: the factor index (1 2x, 2 4x, 3 8x); arg 1: 0 program (noise at
// -12 dBFS), 1 digital silence (after a second of program and two of silence). max_difference is the
// largest difference between the two outputs over the second of program that settles both.
void BM_WholePath(benchmark::State& state)
{
  const int factorIndex = static_cast<int>(state.range(0));
  const bool silence = state.range(1) != 0;
  auto plugin = Prepared(kBlock, static_cast<double>(factorIndex));
  baseline::ProcessBlockPath path(BaselineSettingsLike(*plugin, kBlock, factorIndex));

  Blocks source(kBlock);
  bool quiet = false;
  double** input = nullptr;
  const auto next = [&]
  {
    input = source.Next();
    if (quiet)
    {
      std::fill(source.workLeft.begin(), source.workLeft.end(), 0.0);
      std::fill(source.workRight.begin(), source.workRight.end(), 0.0);
    }
  };
  StereoBuffer liveBuffer(kBlock), baseBuffer(kBlock);
  const Side live{[&] { liveBuffer.CopyFrom(input); },
                  [&]
                  {
                    double** channels = liveBuffer.Channels();
                    plugin->ProcessBuffers(channels, channels, kBlock);
                  }};
  const Side base{[&] { baseBuffer.CopyFrom(input); },
                  [&] { path.Process(baseBuffer.left.data(), baseBuffer.right.data(), kBlock); }};

  double largest = 0.0;
  for (int i = 0; i < kRate / kBlock; ++i)
  {
    next();
    for (const Side* side : {&live, &base})
    {
      side->prepare();
      side->run();
    }
    largest = std::max(largest, LargestDifference(liveBuffer, baseBuffer));
  }
  if (plugin->OversamplingFactorInUse() != 1 << factorIndex)
  {
    state.SkipWithError("the plug-in runs another factor");
    return;
  }
  quiet = silence;
  for (int i = 0; silence && i < 2 * kRate / kBlock; ++i)
  {
    next();
    for (const Side* side : {&live, &base})
    {
      side->prepare();
      side->run();
    }
  }

  Compare(state, next, live, base);
  state.counters["max_difference"] = largest;
  state.SetLabel(FactorLabel(factorIndex) + (silence ? " silence" : " program"));
}
BENCHMARK(BM_WholePath)
    ->ArgNames({"factor", "silence"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Apply([](auto* b) { Configured(b); });

// ---- the parts ----

template <typename Channel> void PrepareCompressor(Channel& channel, int factor)
{
  channel.SetSampleRate(factor * kRate);
  channel.SetThreshold(-20.0);
  channel.SetRatio(1);
  channel.SetAttack(0);
  channel.SetRelease(0);
}

template <typename Stage> void PrepareStage(Stage& stage)
{
  stage.hissOn = true;
  stage.analogOff = false;
  stage.headroomDb = 18.0;
  stage.hissLevel = 3.1622776601691746e-06;
  stage.stageGain = 1.0;
  stage.drive = 0.0;
  stage.SetSampleRate(kRate);
}

// What the compressors see: the program after the pre stages, raised by the oversampler; kBlock x factor
// samples per host block, for `blocks` blocks.
StereoBuffer RaisedProgram(int factorIndex, int blocks)
{
  const int factor = 1 << factorIndex;
  baseline::AnalogStage pre[2] = {baseline::AnalogStage(kComponentOffsets[0]),
                                  baseline::AnalogStage(kComponentOffsets[1])};
  for (auto& stage : pre)
    PrepareStage(stage);
  baseline::HalfbandOversampler oversampler(factorIndex, true, 2, 2);
  oversampler.ResizeBuffers(kBlock);
  StereoBuffer raised(static_cast<std::size_t>(blocks * kBlock * factor));
  Blocks source(kBlock);
  std::size_t at = 0;
  for (int b = 0; b < blocks; ++b)
  {
    double** work = source.Next();
    baseline::AnalogStage::ProcessStereo(pre[0], pre[1], work[0], work[1], kBlock);
    oversampler.Process(work, work, kBlock, 2, 2,
                        [&](double** in, double** out, int n)
                        {
                          std::copy_n(in[0], n, raised.left.begin() + static_cast<long>(at));
                          std::copy_n(in[1], n, raised.right.begin() + static_cast<long>(at));
                          at += static_cast<std::size_t>(n);
                          std::copy_n(in[0], n, out[0]);
                          std::copy_n(in[1], n, out[1]);
                        });
  }
  return raised;
}

// The compressor pair as the oversampled callback runs it: factor calls of kBlock samples per host block.
// Arg 0: the factor index.
void BM_CompressorPair(benchmark::State& state)
{
  const int factorIndex = static_cast<int>(state.range(0));
  const int factor = 1 << factorIndex;
  constexpr int kBlocks = 32;
  const StereoBuffer raised = RaisedProgram(factorIndex, kBlocks);
  const std::size_t perBlock = static_cast<std::size_t>(kBlock * factor);

  CompressorChannel liveChannels[2];
  baseline::CompressorChannel baseChannels[2];
  for (int c = 0; c < 2; ++c)
  {
    PrepareCompressor(liveChannels[c], factor);
    PrepareCompressor(baseChannels[c], factor);
  }
  int block = 0;
  const double* input[2] = {nullptr, nullptr};
  const auto next = [&]
  {
    block = (block + 1) % kBlocks;
    input[0] = raised.left.data() + static_cast<std::size_t>(block) * perBlock;
    input[1] = raised.right.data() + static_cast<std::size_t>(block) * perBlock;
  };
  StereoBuffer liveBuffer(perBlock), baseBuffer(perBlock);
  const Side live{[&] { liveBuffer.CopyFrom(input); },
                  [&]
                  {
                    for (int k = 0; k < factor; ++k)
                      CompressorChannel::ProcessStereo(liveChannels[0], liveChannels[1],
                                                       liveBuffer.left.data() + k * kBlock,
                                                       liveBuffer.right.data() + k * kBlock, kBlock);
                  }};
  const Side base{[&] { baseBuffer.CopyFrom(input); },
                  [&]
                  {
                    for (int k = 0; k < factor; ++k)
                      baseline::CompressorChannel::ProcessStereo(
                          baseChannels[0], baseChannels[1], baseBuffer.left.data() + k * kBlock,
                          baseBuffer.right.data() + k * kBlock, kBlock);
                  }};
  Compare(state, next, live, base);
  state.SetLabel(FactorLabel(factorIndex));
}
BENCHMARK(BM_CompressorPair)->ArgName("factor")->DenseRange(1, 3)->Apply([](auto* b) { Configured(b); });

// The oversampler's stereo round trip, up and down, with a callback that only copies. Arg 0: the factor
// index.
void BM_OversamplerRoundTrip(benchmark::State& state)
{
  const int factorIndex = static_cast<int>(state.range(0));
  HalfbandOversampler liveOversampler(factorIndex, true, 2, 2);
  baseline::HalfbandOversampler baseOversampler(factorIndex, true, 2, 2);
  liveOversampler.ResizeBuffers(kBlock);
  baseOversampler.ResizeBuffers(kBlock);
  const auto copy = [](double** in, double** out, int n)
  {
    std::copy_n(in[0], n, out[0]);
    std::copy_n(in[1], n, out[1]);
  };
  Blocks source(kBlock);
  double** input = nullptr;
  StereoBuffer liveBuffer(kBlock), baseBuffer(kBlock);
  const Side live{[&] { liveBuffer.CopyFrom(input); },
                  [&]
                  {
                    double** channels = liveBuffer.Channels();
                    liveOversampler.Process(channels, channels, kBlock, 2, 2, copy);
                  }};
  const Side base{[&] { baseBuffer.CopyFrom(input); },
                  [&]
                  {
                    double** channels = baseBuffer.Channels();
                    baseOversampler.Process(channels, channels, kBlock, 2, 2, copy);
                  }};
  Compare(
      state, [&] { input = source.Next(); }, live, base);
  state.SetLabel(FactorLabel(factorIndex));
}
BENCHMARK(BM_OversamplerRoundTrip)
    ->ArgName("factor")
    ->DenseRange(1, 3)
    ->Apply([](auto* b) { Configured(b); });

// The four analog stages of the path (the pre pair, then the post pair) at the host rate, in the plug-in's
// mode with saturation and hiss on; the same at every factor.
void BM_AnalogStages(benchmark::State& state)
{
  AnalogStage livePre[2] = {AnalogStage(kComponentOffsets[0]), AnalogStage(kComponentOffsets[1])};
  AnalogStage livePost[2] = {AnalogStage(kComponentOffsets[2]), AnalogStage(kComponentOffsets[3])};
  baseline::AnalogStage basePre[2] = {baseline::AnalogStage(kComponentOffsets[0]),
                                      baseline::AnalogStage(kComponentOffsets[1])};
  baseline::AnalogStage basePost[2] = {baseline::AnalogStage(kComponentOffsets[2]),
                                       baseline::AnalogStage(kComponentOffsets[3])};
  for (int c = 0; c < 2; ++c)
  {
    PrepareStage(livePre[c]);
    PrepareStage(livePost[c]);
    PrepareStage(basePre[c]);
    PrepareStage(basePost[c]);
  }
  Blocks source(kBlock);
  double** input = nullptr;
  StereoBuffer liveBuffer(kBlock), baseBuffer(kBlock);
  const Side live{[&] { liveBuffer.CopyFrom(input); },
                  [&]
                  {
                    AnalogStage::ProcessStereo(livePre[0], livePre[1], liveBuffer.left.data(),
                                               liveBuffer.right.data(), kBlock);
                    AnalogStage::ProcessStereo(livePost[0], livePost[1], liveBuffer.left.data(),
                                               liveBuffer.right.data(), kBlock);
                  }};
  const Side base{[&] { baseBuffer.CopyFrom(input); },
                  [&]
                  {
                    baseline::AnalogStage::ProcessStereo(basePre[0], basePre[1], baseBuffer.left.data(),
                                                         baseBuffer.right.data(), kBlock);
                    baseline::AnalogStage::ProcessStereo(basePost[0], basePost[1], baseBuffer.left.data(),
                                                         baseBuffer.right.data(), kBlock);
                  }};
  Compare(
      state, [&] { input = source.Next(); }, live, base);
}
BENCHMARK(BM_AnalogStages)->Apply([](auto* b) { Configured(b); });

// The input meter on a stereo block at the host rate, as the plug-in sets it up; the same at every factor.
void BM_InputMeter(benchmark::State& state)
{
  AutoGainVU liveMeter;
  baseline::AutoGainVU baseMeter;
  liveMeter.levelOffsetDb = baseMeter.levelOffsetDb = 18.0;
  liveMeter.gateLevel = baseMeter.gateLevel = -60.0;
  liveMeter.Prepare(kRate);
  baseMeter.Prepare(kRate);
  liveMeter.numChannels = baseMeter.numChannels = 2;
  Blocks source(kBlock);
  double** input = nullptr;
  StereoBuffer liveBuffer(kBlock), baseBuffer(kBlock);
  const Side live{[&] { liveBuffer.CopyFrom(input); },
                  [&] { liveMeter.Process(liveBuffer.Channels(), kBlock); }};
  const Side base{[&] { baseBuffer.CopyFrom(input); },
                  [&] { baseMeter.Process(baseBuffer.Channels(), kBlock); }};
  Compare(
      state, [&] { input = source.Next(); }, live, base);
}
BENCHMARK(BM_InputMeter)->Apply([](auto* b) { Configured(b); });

} // namespace
