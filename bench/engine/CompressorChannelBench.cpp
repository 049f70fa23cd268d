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

// Args: peak level in dB, release index (4 = automatic).
void ProcessOneChannel(benchmark::State& state)
{
  const std::vector<double> source = Material(static_cast<double>(state.range(0)));
  std::vector<double> work(kBlock);
  CompressorChannel channel;
  channel.SetSampleRate(kRate);
  channel.SetThreshold(-24.0);
  channel.SetRatio(1);
  channel.SetRelease(static_cast<int>(state.range(1)));
  channel.SetAttack(2);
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
} // namespace
