#pragma once

// Frozen copy of dsp/HalfbandLanes.h as the benchmarks' baseline (see bench/README.md): never edited.
// Two-lane double arithmetic for the half-band stages: lane 0 carries the first all-pass chain, lane 1 the
// second, so one operation advances both chains by one section. Every operation rounds exactly like the
// scalar expression it stands for (no fused multiply-add), so both implementations give the same bits.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TARVIK_HALFBAND_SSE2 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace baseline
{

// What the stages accept and keep. Input is held within +-kHalfbandLargestInput (+60 dBFS) and non-finite
// input is taken as silence, so that no sample can overflow the all-pass recursion or leave it carrying NaN.
// States that have decayed below kHalfbandSmallestState are 0, so that silence never leaves the recursion
// computing with subnormal numbers; a state takes tens of thousands of samples to fall from there to the
// subnormal range, far longer than any one call runs.
inline constexpr double kHalfbandLargestInput = 1000.0;
inline constexpr double kHalfbandSmallestState = 1e-200;

struct ScalarLanes
{
  struct Vector
  {
    double lane0;
    double lane1;
  };

  static Vector Broadcast(double value) noexcept { return {value, value}; }
  static Vector Make(double lane0, double lane1) noexcept { return {lane0, lane1}; }
  static Vector Load(const double* pair) noexcept { return {pair[0], pair[1]}; }
  // lane 0 takes the later (second) sample of the pair
  static Vector LoadReversed(const double* pair) noexcept { return {pair[1], pair[0]}; }
  static void Store(double* pair, Vector v) noexcept
  {
    pair[0] = v.lane0;
    pair[1] = v.lane1;
  }
  static Vector Add(Vector a, Vector b) noexcept { return {a.lane0 + b.lane0, a.lane1 + b.lane1}; }
  static Vector Sub(Vector a, Vector b) noexcept { return {a.lane0 - b.lane0, a.lane1 - b.lane1}; }
  static Vector Mul(Vector a, Vector b) noexcept { return {a.lane0 * b.lane0, a.lane1 * b.lane1}; }
  static double Lane0(Vector v) noexcept { return v.lane0; }
  static double Lane1(Vector v) noexcept { return v.lane1; }
  static Vector WithLane0(Vector v, double lane0) noexcept { return {lane0, v.lane1}; }

  static double GuardInput(double x) noexcept
  {
    return std::fabs(x) <= std::numeric_limits<double>::max()
               ? std::clamp(x, -kHalfbandLargestInput, kHalfbandLargestInput)
               : 0.0;
  }
  static double FlushTiny(double x) noexcept { return std::fabs(x) >= kHalfbandSmallestState ? x : 0.0; }
  static Vector GuardInput(Vector v) noexcept { return {GuardInput(v.lane0), GuardInput(v.lane1)}; }
  static Vector FlushTiny(Vector v) noexcept { return {FlushTiny(v.lane0), FlushTiny(v.lane1)}; }
};

#ifdef TARVIK_HALFBAND_SSE2
struct Sse2Lanes
{
  using Vector = __m128d;

  static Vector Broadcast(double value) noexcept { return _mm_set1_pd(value); }
  static Vector Make(double lane0, double lane1) noexcept { return _mm_set_pd(lane1, lane0); }
  static Vector Load(const double* pair) noexcept { return _mm_loadu_pd(pair); }
  static Vector LoadReversed(const double* pair) noexcept
  {
    const Vector v = _mm_loadu_pd(pair);
    return _mm_shuffle_pd(v, v, 1);
  }
  static void Store(double* pair, Vector v) noexcept { _mm_storeu_pd(pair, v); }
  static Vector Add(Vector a, Vector b) noexcept { return _mm_add_pd(a, b); }
  static Vector Sub(Vector a, Vector b) noexcept { return _mm_sub_pd(a, b); }
  static Vector Mul(Vector a, Vector b) noexcept { return _mm_mul_pd(a, b); }
  static double Lane0(Vector v) noexcept { return _mm_cvtsd_f64(v); }
  static double Lane1(Vector v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
  static Vector WithLane0(Vector v, double lane0) noexcept { return _mm_move_sd(v, _mm_set_sd(lane0)); }

  static Vector Abs(Vector v) noexcept { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
  // max and min return their second operand for NaN, and the finiteness mask then clears the lane.
  static Vector GuardInput(Vector v) noexcept
  {
    const Vector finite = _mm_cmple_pd(Abs(v), _mm_set1_pd(std::numeric_limits<double>::max()));
    const Vector held =
        _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-kHalfbandLargestInput)), _mm_set1_pd(kHalfbandLargestInput));
    return _mm_and_pd(finite, held);
  }
  static Vector FlushTiny(Vector v) noexcept
  {
    return _mm_and_pd(_mm_cmpge_pd(Abs(v), _mm_set1_pd(kHalfbandSmallestState)), v);
  }
};

using DefaultLanes = Sse2Lanes;
#else
using DefaultLanes = ScalarLanes;
#endif
} // namespace baseline
