#pragma once

// Two-lane double arithmetic for the half-band stages: lane 0 carries the first all-pass chain, lane 1 the
// second, so one operation advances both chains by one section. Every operation rounds exactly like the
// scalar expression it stands for (no fused multiply-add), so both implementations give the same bits.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TARVIK_HALFBAND_SSE2 1
#include <emmintrin.h>
#endif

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
};

using DefaultLanes = Sse2Lanes;
#else
using DefaultLanes = ScalarLanes;
#endif
