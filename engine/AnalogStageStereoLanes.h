#pragma once

// Lane helpers of the analog stage's stereo loops (AnalogStage::ProcessStereo), for AnalogStage.cpp alone:
// the two stages' hiss generator words in the lanes of one register and, where the build can compile AVX2
// code, the loop that carries two frames of both stages in four lanes. Every lane does what the per-stage
// Process does, in the same order, so both give its samples bit for bit.
#include "engine/AnalogStage.h"
#include "engine/SampleGuard.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// The four-lane loop is compiled for AVX2 by function attribute, whatever the rest of the build targets;
// only a caller that has checked kProcessorFeatures.avx2 may run it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVIK_ANALOG_STAGE_AVX2 1
#include <immintrin.h>
#endif

namespace analog_stage_stereo
{
// Both stages' hiss generator words, the left stage's in lane 0 and the right one's in lane 1, and back.
inline __m128i NoiseWords(uint32_t left, uint32_t right) noexcept
{
  return _mm_setr_epi32(static_cast<int>(left), static_cast<int>(right), 0, 0);
}

inline void SaveNoise(__m128i s1, __m128i s2, AnalogStage& left, AnalogStage& right) noexcept
{
  left.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(s1));
  right.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s1, 1)));
  left.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(s2));
  right.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s2, 1)));
}

#ifdef TARVIK_ANALOG_STAGE_AVX2
#define TARVIK_ANALOG_STAGE_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

// Two consecutive frames of both stages in the four lanes of one vector: left i, right i, left i + 1,
// right i + 1. The steps that depend only on their own sample run on all four lanes at once; only the
// blockers' feedback and the hiss generator step frame by frame.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Lanes(double left, double right) noexcept
{
  return _mm256_setr_pd(left, right, left, right);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Join(__m128d first, __m128d second) noexcept
{
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(first), second, 1);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m128d FirstFrame(__m256d v) noexcept
{
  return _mm256_castpd256_pd128(v);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m128d SecondFrame(__m256d v) noexcept
{
  return _mm256_extractf128_pd(v, 1);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d LoadFrames(const double* left, const double* right) noexcept
{
  const __m128d l = _mm_loadu_pd(left);
  const __m128d r = _mm_loadu_pd(right);
  return Join(_mm_unpacklo_pd(l, r), _mm_unpackhi_pd(l, r));
}

TARVIK_ANALOG_STAGE_AVX2_INLINE void StoreFrames(double* left, double* right, __m256d v) noexcept
{
  const __m128d first = FirstFrame(v);
  const __m128d second = SecondFrame(v);
  _mm_storeu_pd(left, _mm_unpacklo_pd(first, second));
  _mm_storeu_pd(right, _mm_unpackhi_pd(first, second));
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Abs(__m256d v) noexcept
{
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Select(__m256d mask, __m256d ifSet, __m256d otherwise) noexcept
{
  return _mm256_or_pd(_mm256_and_pd(mask, ifSet), _mm256_andnot_pd(mask, otherwise));
}

// Sse2Pair::GuardedSample on four lanes.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d GuardedSamples(__m256d x) noexcept
{
  const __m256d finite =
      _mm256_and_pd(x, _mm256_cmp_pd(Abs(x), _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OS));
  return _mm256_min_pd(_mm256_max_pd(finite, _mm256_set1_pd(-kLargestSample)),
                       _mm256_set1_pd(kLargestSample));
}

// CurvePair on four lanes.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Curves(__m256d x) noexcept
{
  const __m256d v = _mm256_min_pd(_mm256_set1_pd(1e3), _mm256_max_pd(_mm256_set1_pd(-1e3), x));
  const __m256d a = Abs(v);
  const __m256d v2 = _mm256_mul_pd(v, v);
  const __m256d inner =
      _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.0139332362248817), _mm256_mul_pd(v2, v2)),
                    _mm256_set1_pd(0.757118539838817));
  const __m256d sum =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(a, a), a), inner), a),
                    _mm256_set1_pd(0.773062670268356));
  const __m256d n = _mm256_mul_pd(v, sum);
  return _mm256_div_pd(n, _mm256_add_pd(Abs(n), _mm256_set1_pd(0.795956503022967)));
}

// The left and right stages' blockers over two frames: Feed forms the feed-forward sums of both frames at
// once, Feedback then adds the feedback, which waits on the frame before, one frame after the other. The
// sums are grouped as DcBlocker::Step groups them.
struct DcBlockerFrames
{
  TARVIK_ANALOG_STAGE_AVX2_INLINE DcBlockerFrames(const AnalogStage::DcBlocker& l,
                                                  const AnalogStage::DcBlocker& r) noexcept
      : a0(Lanes(l.a0, r.a0)), a1(Lanes(l.a1, r.a1)), b(_mm_setr_pd(l.b, r.b)), lastIn(Lanes(l.x1, r.x1)),
        y1(_mm_setr_pd(l.y1, r.y1))
  {
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Feed(__m256d x) noexcept
  {
    const __m256d in = _mm256_add_pd(x, _mm256_set1_pd(1e-25));
    // each frame's input before it: the last frame's of the previous pair, then this pair's first
    const __m256d before = _mm256_permute2f128_pd(lastIn, in, 0x21);
    lastIn = in;
    return _mm256_add_pd(_mm256_mul_pd(a0, in), _mm256_mul_pd(a1, before));
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Feedback(__m256d feed) noexcept
  {
    const __m128d first = _mm_add_pd(FirstFrame(feed), _mm_mul_pd(b, y1));
    const __m128d second = _mm_add_pd(SecondFrame(feed), _mm_mul_pd(b, first));
    y1 = second;
    return Join(first, second);
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE void Save(AnalogStage::DcBlocker& l,
                                            AnalogStage::DcBlocker& r) const noexcept
  {
    const __m128d x1 = SecondFrame(lastIn);
    l.x1 = _mm_cvtsd_f64(x1);
    r.x1 = _mm_cvtsd_f64(_mm_unpackhi_pd(x1, x1));
    l.y1 = _mm_cvtsd_f64(y1);
    r.y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(y1, y1));
  }
  __m256d a0, a1;
  __m128d b;
  __m256d lastIn; // the last frame's inputs in the upper lanes
  __m128d y1;
};

// The frames of ProcessNormalPair two at a time, as far as they pair up; returns how many it took. Each
// pair's chain of steps is long (the curve's division among them) and holds many operations, so in one
// loop the processor could not overlap enough pairs to keep busy. The steps run instead in three passes
// over a stretch of frames: the recursive ones (the blockers' feedback) in short loops of their own, the
// rest, the curve and the hiss, in a loop whose pairs do not wait on each other.
template <bool kOff, bool kHiss>
[[gnu::target("avx2")]] inline std::size_t FramePairs(AnalogStage& left, AnalogStage& right, double leftGain,
                                                      double rightGain, double* leftSamples,
                                                      double* rightSamples, std::size_t count) noexcept
{
  // Short stretches measured fastest: the passes' loops then overlap at their ends as well.
  constexpr std::size_t kStretchPairs = 8;
  const std::size_t frames = count - count % 2;
  const __m256d toHeadroom = Lanes(1.0 / left.levelGain, 1.0 / right.levelGain);
  const __m256d level = Lanes(left.levelGain, right.levelGain);
  const __m256d gain = Lanes(leftGain, rightGain);
  const __m256d hissAmount = Lanes(left.hissLevel, right.hissLevel);
  const __m128 scale = _mm_setr_ps(left.noiseScale, right.noiseScale, left.noiseScale, right.noiseScale);
  DcBlockerFrames first(left.dcBlocker1, right.dcBlocker1);
  DcBlockerFrames second(left.dcBlocker2, right.dcBlocker2);
  __m128i s1 = NoiseWords(left.noiseState.s1, right.noiseState.s1);
  __m128i s2 = NoiseWords(left.noiseState.s2, right.noiseState.s2);
  __m256d work[kStretchPairs];
  for (std::size_t start = 0; start < frames; start += 2 * kStretchPairs)
  {
    const std::size_t pairs = std::min(kStretchPairs, (frames - start) / 2);
    double* const l = leftSamples + start;
    double* const r = rightSamples + start;
    for (std::size_t k = 0; k < pairs; ++k)
    {
      const __m256d x = _mm256_mul_pd(GuardedSamples(LoadFrames(l + 2 * k, r + 2 * k)), toHeadroom);
      work[k] = _mm256_mul_pd(gain, first.Feedback(first.Feed(x)));
    }
    for (std::size_t k = 0; k < pairs; ++k)
    {
      __m256d x = work[k];
      if constexpr (!kOff)
      {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d minusOne = _mm256_set1_pd(-1.0);
        const __m256d curved = Select(_mm256_cmp_pd(x, minusOne, _CMP_LT_OS), minusOne, Curves(x));
        x = Select(_mm256_cmp_pd(x, one, _CMP_GT_OS), one, curved);
      }
      if constexpr (kHiss)
      {
        s1 = _mm_xor_si128(s1, s2);
        const __m128i firstWords = s2;
        s2 = _mm_add_epi32(s2, s1);
        s1 = _mm_xor_si128(s1, s2);
        const __m128i words = _mm_unpacklo_epi64(firstWords, s2);
        s2 = _mm_add_epi32(s2, s1);
        const __m128 noise = _mm_mul_ps(_mm_cvtepi32_ps(words), scale);
        x = _mm256_add_pd(x, _mm256_mul_pd(_mm256_cvtps_pd(noise), hissAmount));
      }
      work[k] = second.Feed(x);
    }
    for (std::size_t k = 0; k < pairs; ++k)
    {
      __m256d x = _mm256_mul_pd(second.Feedback(work[k]), level);
      if constexpr (!kOff)
      {
        const __m256d pointFive = _mm256_set1_pd(0.5);
        const __m256d half = _mm256_mul_pd(x, pointFive);
        x = _mm256_sub_pd(Abs(_mm256_add_pd(half, pointFive)), Abs(_mm256_sub_pd(half, pointFive)));
      }
      StoreFrames(l + 2 * k, r + 2 * k, x);
    }
  }
  first.Save(left.dcBlocker1, right.dcBlocker1);
  second.Save(left.dcBlocker2, right.dcBlocker2);
  SaveNoise(s1, s2, left, right);
  return frames;
}
#endif
} // namespace analog_stage_stereo
