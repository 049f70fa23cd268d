#pragma once

#include "engine/SampleGuard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#define TARVIK_LANE_PAIR 1
#include <emmintrin.h>
#endif

#if defined(TARVIK_LANE_PAIR) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVIK_LANE_QUAD 1
#include <immintrin.h>
#endif

// The value types that the compressor's per-sample step is written over, so that it is written once: a plain
// double for one channel, and LanePair for two channels in the two lanes of an SSE2 register. Both take the
// same arithmetic operators and the same free functions below; a comparison gives a mask (bool, or
// LanePairMask) and a value's bits an integer (std::uint64_t, or LanePairBits) with the same operators.
// Every LanePair operation rounds exactly as its double form does, lane by lane (no fused multiply-add; Max
// and Min are defined as the SSE2 instructions define them), so a lane gives bit for bit what the double
// form gives for its channel, as long as the code written over them makes a lane's result depend only on
// that lane.
namespace Lanes
{
// ---- one lane: double, bool, std::uint64_t ----

// Every mask operation is a function, since & on two bools gives an int.
inline bool And(bool a, bool b) noexcept
{
  return a && b;
}
inline bool Or(bool a, bool b) noexcept
{
  return a || b;
}
inline bool Any(bool m) noexcept
{
  return m;
}
inline bool All(bool m) noexcept
{
  return m;
}
inline double Select(bool m, double ifSet, double otherwise) noexcept
{
  return m ? ifSet : otherwise;
}
// As maxpd and minpd: the second operand where the first is not larger (smaller), NaN included.
inline double Max(double a, double b) noexcept
{
  return a > b ? a : b;
}
inline double Min(double a, double b) noexcept
{
  return a < b ? a : b;
}
inline double Abs(double x) noexcept
{
  return std::fabs(x);
}
// 0 for a sample that is not finite (NaN included), the sample elsewhere.
inline double FiniteOrZero(double x) noexcept
{
  return std::fabs(x) <= std::numeric_limits<double>::max() ? x : 0.0;
}
// A finite sample held within +-kLargestSample.
inline double Held(double x) noexcept
{
  return std::clamp(x, -kLargestSample, kLargestSample);
}
inline std::uint64_t Bits(double x) noexcept
{
  return std::bit_cast<std::uint64_t>(x);
}
inline double FromBits(std::uint64_t b) noexcept
{
  return std::bit_cast<double>(b);
}
inline double Gather(const double* table, std::uint64_t index) noexcept
{
  return table[index];
}
inline double Lane(double v, int) noexcept
{
  return v;
}
// The tables moved on by offset entries.
inline const double* Offset(const double* table, int offset) noexcept
{
  return table + offset;
}

#ifdef TARVIK_LANE_PAIR
// ---- two lanes: LanePair, LanePairMask, LanePairBits ----

struct LanePairMask
{
  __m128d v;
};

struct LanePair
{
  __m128d v;
  LanePair() noexcept = default;
  explicit LanePair(__m128d lanes) noexcept : v(lanes) {}
  // A constant in both lanes, so that the code written over both types can mix values and constants.
  LanePair(double both) noexcept : v(_mm_set1_pd(both)) {}
};

struct LanePairBits
{
  __m128i v;
  LanePairBits() noexcept = default;
  explicit LanePairBits(__m128i lanes) noexcept : v(lanes) {}
  LanePairBits(std::uint64_t both) noexcept : v(_mm_set1_epi64x(static_cast<long long>(both))) {}
};

inline LanePair operator+(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_add_pd(a.v, b.v));
}
inline LanePair operator-(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_sub_pd(a.v, b.v));
}
inline LanePair operator*(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_mul_pd(a.v, b.v));
}
inline LanePair operator/(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_div_pd(a.v, b.v));
}
inline LanePairMask operator<(LanePair a, LanePair b) noexcept
{
  return {_mm_cmplt_pd(a.v, b.v)};
}
inline LanePairMask operator<=(LanePair a, LanePair b) noexcept
{
  return {_mm_cmple_pd(a.v, b.v)};
}
inline LanePairMask operator>(LanePair a, LanePair b) noexcept
{
  return {_mm_cmpgt_pd(a.v, b.v)};
}
inline LanePairMask operator>=(LanePair a, LanePair b) noexcept
{
  return {_mm_cmpge_pd(a.v, b.v)};
}

inline LanePairMask And(LanePairMask a, LanePairMask b) noexcept
{
  return {_mm_and_pd(a.v, b.v)};
}
inline LanePairMask Or(LanePairMask a, LanePairMask b) noexcept
{
  return {_mm_or_pd(a.v, b.v)};
}
inline bool Any(LanePairMask m) noexcept
{
  return _mm_movemask_pd(m.v) != 0;
}
inline bool All(LanePairMask m) noexcept
{
  return _mm_movemask_pd(m.v) == 3;
}
inline LanePair Select(LanePairMask m, LanePair ifSet, LanePair otherwise) noexcept
{
  return LanePair(_mm_or_pd(_mm_and_pd(m.v, ifSet.v), _mm_andnot_pd(m.v, otherwise.v)));
}
inline LanePair Max(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_max_pd(a.v, b.v));
}
inline LanePair Min(LanePair a, LanePair b) noexcept
{
  return LanePair(_mm_min_pd(a.v, b.v));
}
inline LanePair Abs(LanePair x) noexcept
{
  return LanePair(_mm_andnot_pd(_mm_set1_pd(-0.0), x.v));
}
inline LanePair FiniteOrZero(LanePair x) noexcept
{
  return LanePair(_mm_and_pd(x.v, _mm_cmple_pd(Abs(x).v, _mm_set1_pd(std::numeric_limits<double>::max()))));
}
inline LanePair Held(LanePair x) noexcept
{
  return LanePair(_mm_min_pd(_mm_max_pd(x.v, _mm_set1_pd(-kLargestSample)), _mm_set1_pd(kLargestSample)));
}

inline LanePairBits Bits(LanePair x) noexcept
{
  return LanePairBits(_mm_castpd_si128(x.v));
}
inline LanePair FromBits(LanePairBits b) noexcept
{
  return LanePair(_mm_castsi128_pd(b.v));
}
inline LanePairBits operator>>(LanePairBits b, int count) noexcept
{
  return LanePairBits(_mm_srli_epi64(b.v, count));
}
inline LanePairBits operator<<(LanePairBits b, int count) noexcept
{
  return LanePairBits(_mm_slli_epi64(b.v, count));
}
inline LanePairBits operator&(LanePairBits a, LanePairBits b) noexcept
{
  return LanePairBits(_mm_and_si128(a.v, b.v));
}
inline LanePairBits operator|(LanePairBits a, LanePairBits b) noexcept
{
  return LanePairBits(_mm_or_si128(a.v, b.v));
}
inline LanePairBits operator+(LanePairBits a, LanePairBits b) noexcept
{
  return LanePairBits(_mm_add_epi64(a.v, b.v));
}
inline LanePairBits operator-(LanePairBits a, LanePairBits b) noexcept
{
  return LanePairBits(_mm_sub_epi64(a.v, b.v));
}

inline std::uint64_t LowLane(LanePairBits b) noexcept
{
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(b.v));
}
inline std::uint64_t HighLane(LanePairBits b) noexcept
{
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(b.v, b.v)));
}
// One table for both lanes, each lane its own entry.
inline LanePair Gather(const double* table, LanePairBits index) noexcept
{
  return LanePair(_mm_loadh_pd(_mm_load_sd(table + LowLane(index)), table + HighLane(index)));
}
inline double Lane(LanePair v, int lane) noexcept
{
  return _mm_cvtsd_f64(lane == 0 ? v.v : _mm_unpackhi_pd(v.v, v.v));
}

// A table of each lane's own (the two channels' settings may differ).
struct LanePairTables
{
  const double* low;
  const double* high;
};
inline LanePairTables Offset(LanePairTables tables, int offset) noexcept
{
  return {tables.low + offset, tables.high + offset};
}
inline LanePair Gather(LanePairTables tables, LanePairBits index) noexcept
{
  return LanePair(_mm_loadh_pd(_mm_load_sd(tables.low + LowLane(index)), tables.high + HighLane(index)));
}
#endif

// ---- what the code written over both types needs of them ----

template <typename V> inline constexpr int kCount = 1;
template <typename V> using Mask = decltype(V{} < V{});
// A table per lane: for one lane its pointer.
template <typename V> struct TablesOf
{
  using Type = const double*;
};
#ifdef TARVIK_LANE_PAIR
template <> inline constexpr int kCount<LanePair> = 2;
template <> struct TablesOf<LanePair>
{
  using Type = LanePairTables;
};
#endif
template <typename V> using Tables = typename TablesOf<V>::Type;

// A value whose lane i is value(i).
template <typename V, typename F> V Each(F value) noexcept
{
  if constexpr (kCount<V> == 1)
    return value(0);
#ifdef TARVIK_LANE_PAIR
  else
    return LanePair(_mm_setr_pd(value(0), value(1)));
#endif
}

// A mask whose lane i is set(i).
template <typename V, typename F> Mask<V> EachMask(F set) noexcept
{
  if constexpr (kCount<V> == 1)
    return set(0);
#ifdef TARVIK_LANE_PAIR
  else
    return {_mm_castsi128_pd(_mm_set_epi64x(set(1) ? -1 : 0, set(0) ? -1 : 0))};
#endif
}

// Tables whose lane i is table(i).
template <typename V, typename F> Tables<V> EachTable(F table) noexcept
{
  if constexpr (kCount<V> == 1)
    return table(0);
#ifdef TARVIK_LANE_PAIR
  else
    return {table(0), table(1)};
#endif
}

// f applied to every lane on its own.
template <typename V, typename F> V Map(V v, F f) noexcept
{
  return Each<V>([&](int lane) { return f(Lane(v, lane)); });
}
} // namespace Lanes

#ifdef TARVIK_LANE_QUAD
// ---- four lanes: LaneQuad, LaneQuadMask ----
//
// Four channels (or two frames of two) in the lanes of an AVX2 register, with the operations of LanePair,
// lane by lane as the double form rounds them (no fused multiply-add). Compiled for AVX2 by function
// attribute whatever the rest of the build targets: only code that has checked kProcessorFeatures.avx2 may
// run it. Its operations are not forced inline, so that code written over every lane type, which is not
// compiled for AVX2 itself, can be instantiated with LaneQuad: that code is marked [[gnu::always_inline]]
// and runs in a loop marked [[gnu::target("avx2"), gnu::flatten]], so that all of it is inlined there and
// compiled for AVX2 (a LaneQuad never crosses a call into code that is not).
#define TARVIK_LANE_QUAD_FUNCTION [[gnu::target("avx2")]] inline
namespace Lanes
{
struct LaneQuadMask
{
  __m256d v;
};

struct LaneQuad
{
  __m256d v;
  LaneQuad() noexcept = default;
  TARVIK_LANE_QUAD_FUNCTION explicit LaneQuad(__m256d lanes) noexcept : v(lanes) {}
  // A constant in every lane, as LanePair's.
  TARVIK_LANE_QUAD_FUNCTION LaneQuad(double all) noexcept : v(_mm256_set1_pd(all)) {}
};

TARVIK_LANE_QUAD_FUNCTION LaneQuad operator+(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_add_pd(a.v, b.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad operator-(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_sub_pd(a.v, b.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad operator*(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_mul_pd(a.v, b.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad operator/(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_div_pd(a.v, b.v));
}
// Ordered comparisons that do not signal on a quiet NaN, as cmpltpd and its kin.
TARVIK_LANE_QUAD_FUNCTION LaneQuadMask operator<(LaneQuad a, LaneQuad b) noexcept
{
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OS)};
}
TARVIK_LANE_QUAD_FUNCTION LaneQuadMask operator<=(LaneQuad a, LaneQuad b) noexcept
{
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OS)};
}
TARVIK_LANE_QUAD_FUNCTION LaneQuadMask operator>(LaneQuad a, LaneQuad b) noexcept
{
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OS)};
}
TARVIK_LANE_QUAD_FUNCTION LaneQuadMask operator>=(LaneQuad a, LaneQuad b) noexcept
{
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OS)};
}

TARVIK_LANE_QUAD_FUNCTION LaneQuadMask And(LaneQuadMask a, LaneQuadMask b) noexcept
{
  return {_mm256_and_pd(a.v, b.v)};
}
TARVIK_LANE_QUAD_FUNCTION LaneQuadMask Or(LaneQuadMask a, LaneQuadMask b) noexcept
{
  return {_mm256_or_pd(a.v, b.v)};
}
TARVIK_LANE_QUAD_FUNCTION bool Any(LaneQuadMask m) noexcept
{
  return _mm256_movemask_pd(m.v) != 0;
}
TARVIK_LANE_QUAD_FUNCTION bool All(LaneQuadMask m) noexcept
{
  return _mm256_movemask_pd(m.v) == 15;
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad Select(LaneQuadMask m, LaneQuad ifSet, LaneQuad otherwise) noexcept
{
  return LaneQuad(_mm256_or_pd(_mm256_and_pd(m.v, ifSet.v), _mm256_andnot_pd(m.v, otherwise.v)));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad Max(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_max_pd(a.v, b.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad Min(LaneQuad a, LaneQuad b) noexcept
{
  return LaneQuad(_mm256_min_pd(a.v, b.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad Abs(LaneQuad x) noexcept
{
  return LaneQuad(_mm256_andnot_pd(_mm256_set1_pd(-0.0), x.v));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad FiniteOrZero(LaneQuad x) noexcept
{
  return LaneQuad(_mm256_and_pd(
      x.v, _mm256_cmp_pd(Abs(x).v, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OS)));
}
TARVIK_LANE_QUAD_FUNCTION LaneQuad Held(LaneQuad x) noexcept
{
  return LaneQuad(
      _mm256_min_pd(_mm256_max_pd(x.v, _mm256_set1_pd(-kLargestSample)), _mm256_set1_pd(kLargestSample)));
}

template <> inline constexpr int kCount<LaneQuad> = 4;
} // namespace Lanes
#endif
