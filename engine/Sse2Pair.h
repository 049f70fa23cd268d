#pragma once

#include "engine/SampleGuard.h"

#include <emmintrin.h>

#include <limits>

// Two-lane forms of the small steps that Lanes.h builds LanePair's operations on; every lane gives exactly
// what the scalar form gives.
namespace Sse2Pair
{
inline __m128d Abs(__m128d v) noexcept
{
  return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
}

// mask ? ifSet : otherwise, lane by lane.
inline __m128d Select(__m128d mask, __m128d ifSet, __m128d otherwise) noexcept
{
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
}

// 0 in every lane that is not finite (NaN included), the sample elsewhere.
inline __m128d FiniteOrZero(__m128d x) noexcept
{
  return _mm_and_pd(x, _mm_cmple_pd(Abs(x), _mm_set1_pd(std::numeric_limits<double>::max())));
}

// std::clamp(x, -kLargestSample, kLargestSample) for finite lanes.
inline __m128d Held(__m128d x) noexcept
{
  return _mm_min_pd(_mm_max_pd(x, _mm_set1_pd(-kLargestSample)), _mm_set1_pd(kLargestSample));
}
} // namespace Sse2Pair
