#pragma once

// Frozen copy of engine/CompressorStereoKernel.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/CompressorChannel.h"
#include "bench/baseline/CompressorKernel.h"
#include "bench/baseline/Decibels.h"
#include "bench/baseline/FastExpLogPair.h"
#include "bench/baseline/Sse2Pair.h"

#include <emmintrin.h>

namespace baseline
{

// The two channels in the two lanes of SSE2 registers: one instruction stream for both chains, every lane
// bit for bit what Kernel gives for its channel. Kernel's tests of one channel's magnitude become tests of
// both lanes, so the rectifier's exponential is skipped only while neither lane needs it, and the tests of
// the curve become masks.
class CompressorChannel::StereoKernel
{
public:
  // The two channels' settings and state, as their scalar kernels read them for this block.
  StereoKernel(const Kernel& l, const Kernel& r) noexcept
      : kneeStart(Pair(l.kneeStart, r.kneeStart)), thresholdLinear(Pair(l.thresholdLinear, r.thresholdLinear)),
        threshold(Pair(l.threshold, r.threshold)), kneeLower(Pair(l.kneeLower, r.kneeLower)),
        kneeUpper(Pair(l.kneeUpper, r.kneeUpper)), slope(Pair(l.slope, r.slope)),
        hasKnee(Mask(l.hasKnee, r.hasKnee)), kneeFactor(Pair(l.kneeFactor, r.kneeFactor)),
        gainScale(Pair(l.gainScale, r.gainScale)), mainAttack(Pair(l.mainAttack, r.mainAttack)),
        mainRelease(Pair(l.mainRelease, r.mainRelease)), slowAttack(Pair(l.slowAttack, r.slowAttack)),
        slowRelease(Pair(l.slowRelease, r.slowRelease)),
        // (1 - pole) as Kernel computes it for each sample, once.
        mainAttackRest(Pair(1.0 - l.mainAttack, 1.0 - r.mainAttack)),
        mainReleaseRest(Pair(1.0 - l.mainRelease, 1.0 - r.mainRelease)),
        slowAttackRest(Pair(1.0 - l.slowAttack, 1.0 - r.slowAttack)),
        slowReleaseRest(Pair(1.0 - l.slowRelease, 1.0 - r.slowRelease)),
        // A lane without automatic release takes its main envelope alone, as Kernel does.
        blendedLanes(Mask(l.blended, r.blended)), anyBlended(l.blended || r.blended), blend(Pair(l.blend, r.blend)),
        blendRest(Pair(1.0 - l.blend, 1.0 - r.blend)), main(Pair(l.main, r.main)), slow(Pair(l.slow, r.slow)),
        g(Pair(l.g, r.g)), smallest(Pair(l.smallest, r.smallest)), tables(l.tables)
  {
  }

  // Hands each lane's state back to its channel's kernel, whose Save then stores it.
  void Save(Kernel& l, Kernel& r) const noexcept
  {
    l.main = Low(main);
    r.main = High(main);
    l.slow = Low(slow);
    r.slow = High(slow);
    l.g = Low(g);
    r.g = High(g);
    l.smallest = Low(smallest);
    r.smallest = High(smallest);
  }

  [[gnu::always_inline]] __m128d Step(__m128d x) noexcept
  {
    const __m128d zero = _mm_setzero_pd();
    // A non-finite sample (NaN included) is heard, and passed on, as silence.
    x = Sse2Pair::FiniteOrZero(x);
    const __m128d held = Sse2Pair::Held(x);
    const __m128d magnitude =
        Sse2Pair::Abs(_mm_mul_pd(_mm_mul_pd(held, g), _mm_set1_pd(kDetectorInputGain)));

    // While both lanes stay at or below the knee start the rectifier gives 0 whatever the gain was, and the
    // predicted branch lets the next sample start before this one's gain is known.
    __m128d r = zero;
    const __m128d aboveKnee = _mm_cmpgt_pd(magnitude, kneeStart);
    if (_mm_movemask_pd(aboveKnee) != 0)
    {
      const __m128d rounded = _mm_and_pd(aboveKnee, _mm_cmplt_pd(magnitude, _mm_set1_pd(kRoundedCornerEnd)));
      __m128d rectified = magnitude;
      if (_mm_movemask_pd(rounded) != 0)
      {
        // From 0.4 up e rounds away and the quotient is exactly the magnitude; at or below the knee start
        // the max gives 0: in every lane the value that Kernel's tests choose.
        const __m128d e = FastExpLog::ExpInRange(
            _mm_max_pd(_mm_mul_pd(_mm_set1_pd(-100.0), magnitude), _mm_set1_pd(FastExpLog::kExpLowest)), tables);
        const __m128d one = _mm_set1_pd(1.0);
        rectified = _mm_div_pd(_mm_mul_pd(magnitude, _mm_sub_pd(one, e)), _mm_add_pd(one, e));
      }
      r = _mm_max_pd(_mm_sub_pd(rectified, kneeStart), zero);
    }

    main = Follow(main, r, mainAttack, mainRelease, mainAttackRest, mainReleaseRest);
    slow = Follow(slow, r, slowAttack, slowRelease, slowAttackRest, slowReleaseRest);
    __m128d envelope = main;
    if (anyBlended)
    {
      const __m128d mixed = _mm_add_pd(_mm_mul_pd(main, blend), _mm_mul_pd(slow, blendRest));
      envelope = Sse2Pair::Select(blendedLanes, mixed, main);
    }

    const __m128d level =
        _mm_mul_pd(FastExpLog::LogInRange(_mm_max_pd(_mm_add_pd(envelope, thresholdLinear),
                                                     _mm_set1_pd(Decibels::kLevelFloor)),
                                          tables),
                   _mm_set1_pd(Decibels::kGainToDb));
    const __m128d inKnee =
        _mm_and_pd(hasKnee, _mm_and_pd(_mm_cmplt_pd(kneeLower, level), _mm_cmplt_pd(level, kneeUpper)));
    const __m128d kneeDb =
        _mm_mul_pd(_mm_sub_pd(kneeLower, level), _mm_mul_pd(_mm_sub_pd(level, kneeLower), kneeFactor));
    const __m128d aboveDb = _mm_and_pd(_mm_cmpgt_pd(level, threshold),
                                       _mm_min_pd(_mm_mul_pd(_mm_sub_pd(threshold, level), slope), zero));
    const __m128d exponent = _mm_mul_pd(Sse2Pair::Select(inKnee, kneeDb, aboveDb), gainScale);
    if (_mm_movemask_pd(_mm_cmplt_pd(exponent, _mm_set1_pd(FastExpLog::kExpLowest))) == 0)
    {
      g = FastExpLog::ExpInRange(exponent, tables);
    }
    else
    {
      // Only a ratio far beyond the table's gets here; the library gives what Kernel does.
      g = Pair(FastExpLog::Exp(Low(exponent), tables), FastExpLog::Exp(High(exponent), tables));
    }

    smallest = _mm_min_pd(g, smallest);
    return _mm_mul_pd(x, g);
  }

private:
  static constexpr double kRoundedCornerEnd = 0.4;

  static __m128d Pair(double low, double high) noexcept { return _mm_setr_pd(low, high); }
  static __m128d Mask(bool low, bool high) noexcept
  {
    return _mm_castsi128_pd(_mm_set_epi64x(high ? -1 : 0, low ? -1 : 0));
  }
  static double Low(__m128d v) noexcept { return _mm_cvtsd_f64(v); }
  static double High(__m128d v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
  // One follower step per lane, and the level below which an envelope is 0.
  [[gnu::always_inline]] static __m128d Follow(__m128d state, __m128d in, __m128d attack, __m128d release,
                                               __m128d attackRest, __m128d releaseRest) noexcept
  {
    const __m128d rising = _mm_cmplt_pd(state, in);
    const __m128d pole = Sse2Pair::Select(rising, attack, release);
    const __m128d rest = Sse2Pair::Select(rising, attackRest, releaseRest);
    const __m128d next = _mm_add_pd(_mm_mul_pd(rest, in), _mm_mul_pd(pole, state));
    return _mm_and_pd(next, _mm_cmpge_pd(next, _mm_set1_pd(kSmallestLevel)));
  }

  const __m128d kneeStart;
  const __m128d thresholdLinear;
  const __m128d threshold;
  const __m128d kneeLower;
  const __m128d kneeUpper;
  const __m128d slope;
  const __m128d hasKnee;
  const __m128d kneeFactor;
  const __m128d gainScale;
  const __m128d mainAttack;
  const __m128d mainRelease;
  const __m128d slowAttack;
  const __m128d slowRelease;
  const __m128d mainAttackRest;
  const __m128d mainReleaseRest;
  const __m128d slowAttackRest;
  const __m128d slowReleaseRest;
  const __m128d blendedLanes;
  const bool anyBlended;
  const __m128d blend;
  const __m128d blendRest;
  __m128d main;
  __m128d slow;
  __m128d g;
  __m128d smallest;
  const FastExpLog::Tables& tables;
};
} // namespace baseline
