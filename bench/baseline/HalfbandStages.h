#pragma once

// Frozen copy of dsp/HalfbandStages.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "dsp/HalfbandCoefficients.h"
#include "bench/baseline/HalfbandLanes.h"

#include <array>

namespace baseline
{

// The 2x stages of the oversampler: a half-band low-pass split into two polyphase branches, each a chain of
// first-order all-pass sections in the squared delay. Section k belongs to chain k mod 2. A section with
// coefficient c and states x, y maps v to w = (v - y) * c + x, then x = v, y = w.

// Carries the section states of both chains through one stretch of samples: the pairs (2j, 2j + 1) run as
// one two-lane vector; with an odd size the last section (chain 0 only) runs in scalar arithmetic.
template <int N, typename Lanes> class HalfbandChainPair
{
public:
  using Vector = typename Lanes::Vector;

  HalfbandChainPair(const std::array<double, N>& c, const std::array<double, N>& x,
                    const std::array<double, N>& y) noexcept
  {
    for (int j = 0; j < kPairs; ++j)
    {
      coef[j] = Lanes::Load(&c[2 * j]);
      lastIn[j] = Lanes::Load(&x[2 * j]);
      lastOut[j] = Lanes::Load(&y[2 * j]);
    }
    if constexpr (kOddSection)
    {
      oddCoef = c[N - 1];
      oddLastIn = x[N - 1];
      oddLastOut = y[N - 1];
    }
  }

  // Stores the states, tiny ones as 0 (see kHalfbandSmallestState).
  void Save(std::array<double, N>& x, std::array<double, N>& y) const noexcept
  {
    for (int j = 0; j < kPairs; ++j)
    {
      Lanes::Store(&x[2 * j], Lanes::FlushTiny(lastIn[j]));
      Lanes::Store(&y[2 * j], Lanes::FlushTiny(lastOut[j]));
    }
    if constexpr (kOddSection)
    {
      x[N - 1] = ScalarLanes::FlushTiny(oddLastIn);
      y[N - 1] = ScalarLanes::FlushTiny(oddLastOut);
    }
  }

  // lane 0 enters chain 0, lane 1 enters chain 1
  Vector Run(Vector v) noexcept
  {
    for (int j = 0; j < kPairs; ++j)
    {
      const Vector w = Lanes::Add(Lanes::Mul(Lanes::Sub(v, lastOut[j]), coef[j]), lastIn[j]);
      lastIn[j] = v;
      lastOut[j] = w;
      v = w;
    }
    if constexpr (kOddSection)
    {
      const double in = Lanes::Lane0(v);
      const double difference = in - oddLastOut;
      const double product = difference * oddCoef;
      const double out = product + oddLastIn;
      oddLastIn = in;
      oddLastOut = out;
      v = Lanes::WithLane0(v, out);
    }
    return v;
  }

private:
  static constexpr int kPairs = N / 2;
  static constexpr bool kOddSection = (N % 2) != 0;

  Vector coef[kPairs];
  Vector lastIn[kPairs];
  Vector lastOut[kPairs];
  double oddCoef = 0.0;
  double oddLastIn = 0.0;
  double oddLastOut = 0.0;
};

// What both 2x stages keep: their section coefficients and the all-pass memories of both chains.
template <int N> class HalfbandStageState
{
public:
  static constexpr int kSize = N;

  // As if the input had been silent forever.
  void Reset() noexcept
  {
    x.fill(0.0);
    y.fill(0.0);
  }

protected:
  std::array<double, N> coefficients = HalfbandCoefficients<N>();
  std::array<double, N> x{};
  std::array<double, N> y{};
};

// Interpolator: every input sample yields two output samples, chain 0's result first in time. Input is
// guarded as kHalfbandLargestInput says.
template <int N, typename Lanes = DefaultLanes> class HalfbandUpsampler : public HalfbandStageState<N>
{
  using HalfbandStageState<N>::coefficients;
  using HalfbandStageState<N>::x;
  using HalfbandStageState<N>::y;

public:
  // Reads count samples from input and writes 2 * count samples to output; the two must not overlap.
  void Process(double* output, const double* input, int count) noexcept
  {
    HalfbandChainPair<N, Lanes> chains(coefficients, x, y);
    for (int i = 0; i < count; ++i)
      Lanes::Store(output + 2 * i, chains.Run(Lanes::Broadcast(ScalarLanes::GuardInput(input[i]))));
    chains.Save(x, y);
  }

  // Two channels' stages over the same count in one loop: each section's recursion is a chain of
  // dependent operations, and two independent channels keep the processor busy while one waits. Each
  // channel's samples are exactly those of its own Process. The four buffers must not overlap.
  static void ProcessPair(HalfbandUpsampler& first, double* firstOutput, const double* firstInput,
                          HalfbandUpsampler& second, double* secondOutput, const double* secondInput,
                          int count) noexcept
  {
    HalfbandChainPair<N, Lanes> a(first.coefficients, first.x, first.y);
    HalfbandChainPair<N, Lanes> b(second.coefficients, second.x, second.y);
    for (int i = 0; i < count; ++i)
    {
      const auto va = a.Run(Lanes::Broadcast(ScalarLanes::GuardInput(firstInput[i])));
      const auto vb = b.Run(Lanes::Broadcast(ScalarLanes::GuardInput(secondInput[i])));
      Lanes::Store(firstOutput + 2 * i, va);
      Lanes::Store(secondOutput + 2 * i, vb);
    }
    a.Save(first.x, first.y);
    b.Save(second.x, second.y);
  }
};

// Decimator: every pair of input samples yields one output sample. The later sample of the pair enters
// chain 0 and the earlier one chain 1; the output is the mean of the two chains. Input is guarded as
// kHalfbandLargestInput says.
template <int N, typename Lanes = DefaultLanes> class HalfbandDownsampler : public HalfbandStageState<N>
{
  using HalfbandStageState<N>::coefficients;
  using HalfbandStageState<N>::x;
  using HalfbandStageState<N>::y;

public:
  // Reads 2 * count samples from input and writes count samples to output; the two must not overlap.
  void Process(double* output, const double* input, int count) noexcept
  {
    HalfbandChainPair<N, Lanes> chains(coefficients, x, y);
    for (int i = 0; i < count; ++i)
    {
      const auto v = chains.Run(Lanes::GuardInput(Lanes::LoadReversed(input + 2 * i)));
      const double sum = Lanes::Lane1(v) + Lanes::Lane0(v);
      output[i] = sum * 0.5;
    }
    chains.Save(x, y);
  }

  // Two channels' stages over the same count in one loop, as HalfbandUpsampler::ProcessPair.
  static void ProcessPair(HalfbandDownsampler& first, double* firstOutput, const double* firstInput,
                          HalfbandDownsampler& second, double* secondOutput, const double* secondInput,
                          int count) noexcept
  {
    HalfbandChainPair<N, Lanes> a(first.coefficients, first.x, first.y);
    HalfbandChainPair<N, Lanes> b(second.coefficients, second.x, second.y);
    for (int i = 0; i < count; ++i)
    {
      const auto va = a.Run(Lanes::GuardInput(Lanes::LoadReversed(firstInput + 2 * i)));
      const auto vb = b.Run(Lanes::GuardInput(Lanes::LoadReversed(secondInput + 2 * i)));
      const double sumA = Lanes::Lane1(va) + Lanes::Lane0(va);
      const double sumB = Lanes::Lane1(vb) + Lanes::Lane0(vb);
      firstOutput[i] = sumA * 0.5;
      secondOutput[i] = sumB * 0.5;
    }
    a.Save(first.x, first.y);
    b.Save(second.x, second.y);
  }
};
} // namespace baseline
