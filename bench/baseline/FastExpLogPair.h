#pragma once

// Frozen copy of engine/FastExpLogPair.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/FastExpLog.h"

#include <emmintrin.h>

namespace baseline
{

// FastExpLog on the two lanes of an SSE2 register. Each lane is bit for bit the scalar function's result:
// the same operations in the same order, with the table entries fetched one lane at a time. Neither
// checks its range; the caller holds every lane where the scalar functions take their inline path.
namespace FastExpLog
{
namespace detail
{
inline std::uint64_t LowLane(__m128i v) noexcept
{
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
}

inline std::uint64_t HighLane(__m128i v) noexcept
{
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

inline __m128d Gather(const double* table, std::uint64_t low, std::uint64_t high) noexcept
{
  return _mm_loadh_pd(_mm_load_sd(table + low), table + high);
}
} // namespace detail

// e^x in both lanes, each within [kExpLowest, kExpHighest].
inline __m128d ExpInRange(__m128d x, const Tables& t) noexcept
{
  using namespace detail;
  const __m128d shift = _mm_set1_pd(kRoundingShift);
  const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(64.0 / 0.693147180559945309417)), shift);
  const __m128i kBits = _mm_castpd_si128(shifted);
  const __m128d k = _mm_sub_pd(shifted, shift);
  const __m128d r =
      _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(kLn2By64High))), _mm_mul_pd(k, _mm_set1_pd(kLn2By64Low)));
  const __m128i index = _mm_and_si128(kBits, _mm_set1_epi64x(63));
  const __m128i entry = _mm_castpd_si128(Gather(t.expScale, LowLane(index), HighLane(index)));
  const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(entry, _mm_slli_epi64(_mm_srli_epi64(kBits, 6), 52)));
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d low = _mm_add_pd(_mm_add_pd(_mm_set1_pd(1.0), r),
                                 _mm_mul_pd(_mm_add_pd(_mm_set1_pd(0.5), _mm_mul_pd(r, _mm_set1_pd(1.0 / 6.0))), r2));
  const __m128d high = _mm_mul_pd(_mm_add_pd(_mm_set1_pd(1.0 / 24.0), _mm_mul_pd(r, _mm_set1_pd(1.0 / 120.0))),
                                  _mm_mul_pd(r2, r2));
  return _mm_mul_pd(scale, _mm_add_pd(low, high));
}

// ln u in both lanes, each a positive normal number.
inline __m128d LogInRange(__m128d u, const Tables& t) noexcept
{
  using namespace detail;
  const __m128i b = _mm_castpd_si128(u);
  // The biased exponent, read as the low bits of 2^52 + e, gives e exactly.
  const __m128i biased = _mm_or_si128(_mm_srli_epi64(b, 52), _mm_castpd_si128(_mm_set1_pd(0x1p52)));
  const __m128d e = _mm_sub_pd(_mm_castsi128_pd(biased), _mm_set1_pd(0x1p52 + 1023.0));
  const __m128i index = _mm_and_si128(_mm_srli_epi64(b, 52 - Tables::kLogBits),
                                      _mm_set1_epi64x((1 << Tables::kLogBits) - 1));
  const std::uint64_t low = LowLane(index);
  const std::uint64_t high = HighLane(index);
  const __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(b, _mm_set1_epi64x(0x000fffffffffffff)),
                                                  _mm_set1_epi64x(0x3ff0000000000000)));
  const __m128d z = _mm_sub_pd(_mm_mul_pd(m, Gather(t.logInverse, low, high)), _mm_set1_pd(1.0));
  const __m128d z2 = _mm_mul_pd(z, z);
  const __m128d inner = _mm_add_pd(_mm_add_pd(_mm_set1_pd(-0.25), _mm_mul_pd(z, _mm_set1_pd(0.2))),
                                   _mm_mul_pd(z2, _mm_set1_pd(-1.0 / 6.0)));
  const __m128d middle =
      _mm_add_pd(_mm_add_pd(_mm_set1_pd(-0.5), _mm_mul_pd(z, _mm_set1_pd(1.0 / 3.0))), _mm_mul_pd(z2, inner));
  const __m128d p = _mm_add_pd(z, _mm_mul_pd(z2, middle));
  return _mm_add_pd(_mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(kLn2High)), Gather(t.logOfCentre, low, high)),
                    _mm_add_pd(p, _mm_mul_pd(e, _mm_set1_pd(kLn2Low))));
}
} // namespace FastExpLog
} // namespace baseline
