#pragma once

#include "dsp/HalfbandCoefficients.h"
#include "dsp/HalfbandLanes.h"
#include "dsp/ProcessorFeatures.h"

#include <array>
#include <type_traits>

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

#ifdef TARVIK_HALFBAND_AVX2
// HalfbandChainPair for two channels at once, in the four lanes of Avx2Lanes: section pair j of both
// channels as one vector. With an odd size the last section (chain 0 of each channel) runs in the even
// lanes; the odd lanes compute with a coefficient of 0 and their results are never used. The loops over the
// sections are unrolled, so that the states can live in registers rather than in an indexed array.
template <int N> class HalfbandChainQuad
{
public:
  using Lanes = Avx2Lanes;
  using Vector = Avx2Lanes::Vector;

  TARVIK_HALFBAND_AVX2_INLINE
  HalfbandChainQuad(const std::array<double, N>& c, const std::array<double, N>& x,
                    const std::array<double, N>& y, const std::array<double, N>& c2,
                    const std::array<double, N>& x2, const std::array<double, N>& y2) noexcept
  {
#pragma GCC unroll 8
    for (int j = 0; j < kPairs; ++j)
    {
      coef[j] = Lanes::Load(&c[2 * j], &c2[2 * j]);
      lastIn[j] = Lanes::Load(&x[2 * j], &x2[2 * j]);
      lastOut[j] = Lanes::Load(&y[2 * j], &y2[2 * j]);
    }
    if constexpr (kOddSection)
    {
      oddCoef = _mm256_setr_pd(c[N - 1], 0.0, c2[N - 1], 0.0);
      oddLastIn = _mm256_setr_pd(x[N - 1], 0.0, x2[N - 1], 0.0);
      oddLastOut = _mm256_setr_pd(y[N - 1], 0.0, y2[N - 1], 0.0);
    }
  }

  // Stores both channels' states, tiny ones as 0 (see kHalfbandSmallestState).
  TARVIK_HALFBAND_AVX2_INLINE void Save(std::array<double, N>& x, std::array<double, N>& y,
                                        std::array<double, N>& x2, std::array<double, N>& y2) const noexcept
  {
#pragma GCC unroll 8
    for (int j = 0; j < kPairs; ++j)
    {
      Lanes::Store(&x[2 * j], &x2[2 * j], Lanes::FlushTiny(lastIn[j]));
      Lanes::Store(&y[2 * j], &y2[2 * j], Lanes::FlushTiny(lastOut[j]));
    }
    if constexpr (kOddSection)
    {
      const Vector in = Lanes::FlushTiny(oddLastIn);
      const Vector out = Lanes::FlushTiny(oddLastOut);
      x[N - 1] = Lanes::Lane0(in);
      x2[N - 1] = Lanes::Lane2(in);
      y[N - 1] = Lanes::Lane0(out);
      y2[N - 1] = Lanes::Lane2(out);
    }
  }

  // lanes 0 and 1 enter the first channel's chains 0 and 1, lanes 2 and 3 the second channel's
  TARVIK_HALFBAND_AVX2_INLINE Vector Run(Vector v) noexcept
  {
#pragma GCC unroll 8
    for (int j = 0; j < kPairs; ++j)
    {
      const Vector w = Lanes::Add(Lanes::Mul(Lanes::Sub(v, lastOut[j]), coef[j]), lastIn[j]);
      lastIn[j] = v;
      lastOut[j] = w;
      v = w;
    }
    if constexpr (kOddSection)
    {
      const Vector w = Lanes::Add(Lanes::Mul(Lanes::Sub(v, oddLastOut), oddCoef), oddLastIn);
      oddLastIn = v;
      oddLastOut = w;
      v = Lanes::WithEvenLanes(v, w);
    }
    return v;
  }

private:
  static constexpr int kPairs = N / 2;
  static constexpr bool kOddSection = (N % 2) != 0;

  Vector coef[kPairs];
  Vector lastIn[kPairs];
  Vector lastOut[kPairs];
  Vector oddCoef;
  Vector oddLastIn;
  Vector oddLastOut;
};
#endif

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

// The stereo entry of both kinds of stage: with the SSE2 lanes on a processor with AVX2 the two channels
// share four-lane vectors (Stage::ProcessPairFourLanes), otherwise each runs in its own two lanes
// (Stage::ProcessPairTwoLanes). audio thread
template <typename Stage, typename Lanes>
void ProcessHalfbandPair(Stage& first, double* firstOutput, const double* firstInput, Stage& second,
                         double* secondOutput, const double* secondInput, int count) noexcept
{
#ifdef TARVIK_HALFBAND_AVX2
  if constexpr (std::is_same_v<Lanes, Sse2Lanes>)
  {
    if (kProcessorFeatures.avx2)
    {
      Stage::ProcessPairFourLanes(first, firstOutput, firstInput, second, secondOutput, secondInput, count);
      return;
    }
  }
#endif
  Stage::ProcessPairTwoLanes(first, firstOutput, firstInput, second, secondOutput, secondInput, count);
}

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
  // channel's samples are exactly those of its own Process. The four buffers must not overlap. See
  // ProcessHalfbandPair for the lanes it takes. audio thread
  static void ProcessPair(HalfbandUpsampler& first, double* firstOutput, const double* firstInput,
                          HalfbandUpsampler& second, double* secondOutput, const double* secondInput,
                          int count) noexcept
  {
    ProcessHalfbandPair<HalfbandUpsampler, Lanes>(first, firstOutput, firstInput, second, secondOutput,
                                                  secondInput, count);
  }

  // ProcessPair with each channel in the two lanes of Lanes. audio thread
  static void ProcessPairTwoLanes(HalfbandUpsampler& first, double* firstOutput, const double* firstInput,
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

#ifdef TARVIK_HALFBAND_AVX2
  // ProcessPair with both channels in four lanes (Avx2Lanes). Only where kProcessorFeatures.avx2 is set.
  // audio thread
  [[gnu::target("avx2")]] static void ProcessPairFourLanes(HalfbandUpsampler& first, double* firstOutput,
                                                           const double* firstInput,
                                                           HalfbandUpsampler& second, double* secondOutput,
                                                           const double* secondInput, int count) noexcept
  {
    HalfbandChainQuad<N> chains(first.coefficients, first.x, first.y, second.coefficients, second.x,
                                second.y);
    for (int i = 0; i < count; ++i)
    {
      const __m128d input = Sse2Lanes::GuardInput(_mm_loadh_pd(_mm_load_sd(firstInput + i), secondInput + i));
      Avx2Lanes::Store(firstOutput + 2 * i, secondOutput + 2 * i, chains.Run(Avx2Lanes::Broadcast(input)));
    }
    chains.Save(first.x, first.y, second.x, second.y);
  }
#endif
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

  // Two channels' stages over the same count in one loop, as HalfbandUpsampler::ProcessPair. audio thread
  static void ProcessPair(HalfbandDownsampler& first, double* firstOutput, const double* firstInput,
                          HalfbandDownsampler& second, double* secondOutput, const double* secondInput,
                          int count) noexcept
  {
    ProcessHalfbandPair<HalfbandDownsampler, Lanes>(first, firstOutput, firstInput, second, secondOutput,
                                                    secondInput, count);
  }

  // ProcessPair with each channel in the two lanes of Lanes. audio thread
  static void ProcessPairTwoLanes(HalfbandDownsampler& first, double* firstOutput, const double* firstInput,
                                  HalfbandDownsampler& second, double* secondOutput,
                                  const double* secondInput, int count) noexcept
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

#ifdef TARVIK_HALFBAND_AVX2
  // ProcessPair with both channels in four lanes (Avx2Lanes). Only where kProcessorFeatures.avx2 is set.
  // audio thread
  [[gnu::target("avx2")]] static void ProcessPairFourLanes(HalfbandDownsampler& first, double* firstOutput,
                                                           const double* firstInput,
                                                           HalfbandDownsampler& second, double* secondOutput,
                                                           const double* secondInput, int count) noexcept
  {
    HalfbandChainQuad<N> chains(first.coefficients, first.x, first.y, second.coefficients, second.x,
                                second.y);
    const __m256d half = _mm256_set1_pd(0.5);
    for (int i = 0; i < count; ++i)
    {
      const auto v =
          chains.Run(Avx2Lanes::GuardInput(Avx2Lanes::LoadReversed(firstInput + 2 * i, secondInput + 2 * i)));
      const auto out = Avx2Lanes::Mul(Avx2Lanes::SumOfPairs(v), half);
      firstOutput[i] = Avx2Lanes::Lane0(out);
      secondOutput[i] = Avx2Lanes::Lane2(out);
    }
    chains.Save(first.x, first.y, second.x, second.y);
  }
#endif
};
