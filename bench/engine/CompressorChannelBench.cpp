#include "engine/CompressorChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr int kRate = 192000;
constexpr int kBlock = 4096;

// Music-like material at a given peak level: a few partials, noise, and a slow swell so that the
// detector keeps moving through the knee.
std::vector<double> Material(double peakDb)
{
  std::vector<double> out(kBlock);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double peak = std::pow(10.0, peakDb / 20);
  for (int i = 0; i < kBlock; ++i)
  {
    const double t = static_cast<double>(i) / kRate;
    const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 40.0 * t);
    const double tone = 0.5 * std::sin(2 * std::numbers::pi * 110.0 * t) +
                        0.25 * std::sin(2 * std::numbers::pi * 1750.0 * t) + 0.1 * noise(random);
    out[i] = peak * swell * tone / 0.85;
  }
  return out;
}

CompressorChannel MakeChannel(int release)
{
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-24.0);
  channel.SetRatio(1);
  channel.SetRelease(release);
  channel.SetAttack(2);
  return channel;
}

// Args: peak level in dB, release index (4 = automatic).
void ProcessOneChannel(benchmark::State& state)
{
  const std::vector<double> source = Material(static_cast<double>(state.range(0)));
  std::vector<double> work(kBlock);
  CompressorChannel channel = MakeChannel(static_cast<int>(state.range(1)));
  for (auto _ : state)
  {
    // Fresh material every pass; the copy costs well under 1 % of the compression.
    work = source;
    channel.Process(work.data(), kBlock);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  // The inverted rate is the time per sample, printed with its unit prefix (e.g. "21.5ns").
  state.counters["per_sample"] =
      benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ProcessOneChannel)
    ->ArgNames({"peakDb", "release"})
    ->Args({-40, 1})
    ->Args({-12, 1})
    ->Args({0, 1})
    ->Args({-12, 4});

// The plug-in's stereo entry point on each of its paths (0 portable, 1 SSE2, 2 AVX2, where the processor has
// it); per_channel_sample is the time per sample of one channel, so it compares directly with
// ProcessOneChannel's per_sample.
void ProcessStereoPair(benchmark::State& state)
{
  const auto path = static_cast<CompressorChannel::StereoPath>(state.range(2));
  if (!CompressorChannel::Supports(path))
  {
    state.SkipWithError("this processor does not support the path");
    return;
  }
  const std::vector<double> source = Material(static_cast<double>(state.range(0)));
  std::vector<double> left(kBlock);
  std::vector<double> right(kBlock);
  CompressorChannel l = MakeChannel(static_cast<int>(state.range(1)));
  CompressorChannel r = MakeChannel(static_cast<int>(state.range(1)));
  for (auto _ : state)
  {
    left = source;
    right = source;
    CompressorChannel::ProcessStereo(path, l, r, left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_channel_sample"] = benchmark::Counter(
      2 * kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ProcessStereoPair)
    ->ArgNames({"peakDb", "release", "path"})
    ->ArgsProduct({{-40, -12, 0}, {1}, {0, 1, 2}})
    ->Args({-12, 4, 2});

// A loud burst, then a minute of silence at the oversampled rate: the time per sample of the last
// blocks of silence must match that of ordinary material (no subnormal envelope slows it down).
void SilenceAfterABurst(benchmark::State& state)
{
  const std::vector<double> burst = Material(0.0);
  const std::vector<double> silence(kBlock, 0.0);
  std::vector<double> left(kBlock);
  std::vector<double> right(kBlock);
  CompressorChannel l = MakeChannel(0);
  CompressorChannel r = MakeChannel(0);
  left = burst;
  right = burst;
  CompressorChannel::ProcessStereo(l, r, left.data(), right.data(), kBlock);
  for (int b = 0; b < 60 * kRate / kBlock; ++b)
  {
    left = silence;
    right = silence;
    CompressorChannel::ProcessStereo(l, r, left.data(), right.data(), kBlock);
  }
  for (auto _ : state)
  {
    left = silence;
    right = silence;
    CompressorChannel::ProcessStereo(l, r, left.data(), right.data(), kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_channel_sample"] = benchmark::Counter(
      2 * kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SilenceAfterABurst);
} // namespace
