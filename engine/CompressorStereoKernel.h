#pragma once

#include "engine/CompressorChannel.h"
#include "engine/Decibels.h"
#include "engine/FastExpLogPair.h"
#include "engine/SampleGuard.h"

#include <emmintrin.h>

#include <limits>

// The two channels in the two lanes of SSE2 registers: one instruction stream for both chains, every lane
// bit for bit what Kernel gives for its channel. Kernel's tests of one channel's magnitude become tests of
// both lanes, so the rectifier's exponential is skipped only while neither lane needs it, and the tests of
// the curve become masks.
class CompressorChannel::StereoKernel
{
public:
  StereoKernel(const CompressorChannel& l, const CompressorChannel& r) noexcept
      : kneeStart(Pair(l.kneeStartLin, r.kneeStartLin)), thresholdLinear(Pair(l.thresholdLin, r.thresholdLin)),
        threshold(Pair(l.gainComputer.ThresholdPositiveDb(), r.gainComputer.ThresholdPositiveDb())),
        kneeLower(Pair(l.gainComputer.KneeLowerPositive(), r.gainComputer.KneeLowerPositive())),
        kneeUpper(Pair(l.gainComputer.KneeUpperPositive(), r.gainComputer.KneeUpperPositive())),
        slope(Pair(l.gainComputer.Slope(), r.gainComputer.Slope())),
        hasKnee(_mm_castsi128_pd(_mm_set_epi64x(HasKnee(r) ? -1 : 0, HasKnee(l) ? -1 : 0))),
        kneeFactor(Pair(KneeFactor(l), KneeFactor(r))),
        gainScale(Pair(Decibels::k * l.gainExponent, Decibels::k * r.gainExponent)),
        mainAttack(Pair(l.mainFollower.attackCoef, r.mainFollower.attackCoef)),
        mainRelease(Pair(l.mainFollower.releaseCoef, r.mainFollower.releaseCoef)),
        slowAttack(Pair(l.slowFollower.attackCoef, r.slowFollower.attackCoef)),
        slowRelease(Pair(l.slowFollower.releaseCoef, r.slowFollower.releaseCoef)),
        main(Pair(l.mainFollower.state, r.mainFollower.state)), slow(Pair(l.slowFollower.state, r.slowFollower.state)),
        g(Pair(l.gain, r.gain)), smallest(Pair(l.minGain, r.minGain)), tables(FastExpLog::GetTables())
  {
    // (1 - pole) as Kernel computes it for each sample, once.
    const __m128d one = _mm_set1_pd(1.0);
    mainAttackRest = _mm_sub_pd(one, mainAttack);
    mainReleaseRest = _mm_sub_pd(one, mainRelease);
    slowAttackRest = _mm_sub_pd(one, slowAttack);
    slowReleaseRest = _mm_sub_pd(one, slowRelease);
    // A lane without automatic release takes its main envelope alone, as Kernel does.
    const bool leftBlended = l.autoRelease;
    const bool rightBlended = r.autoRelease;
    const double leftBlend = l.autoReleaseBlend;
    const double rightBlend = r.autoReleaseBlend;
    blendedLanes = _mm_castsi128_pd(_mm_set_epi64x(rightBlended ? -1 : 0, leftBlended ? -1 : 0));
    anyBlended = leftBlended || rightBlended;
    blend = Pair(leftBlend, rightBlend);
    blendRest = Pair(1.0 - leftBlend, 1.0 - rightBlend);
  }

  void Save(CompressorChannel& l, CompressorChannel& r) const noexcept
  {
    l.mainFollower.state = Low(main);
    r.mainFollower.state = High(main);
    l.slowFollower.state = Low(slow);
    r.slowFollower.state = High(slow);
    l.gain = Low(g);
    r.gain = High(g);
    l.minGain = Low(smallest);
    r.minGain = High(smallest);
  }

  [[gnu::always_inline]] __m128d Step(__m128d x) noexcept
  {
    const __m128d zero = _mm_setzero_pd();
    // A non-finite sample (NaN included) is heard, and passed on, as silence.
    x = _mm_and_pd(x, _mm_cmple_pd(Magnitude(x), _mm_set1_pd(std::numeric_limits<double>::max())));
    const __m128d held = _mm_min_pd(_mm_max_pd(x, _mm_set1_pd(-kLargestSample)), _mm_set1_pd(kLargestSample));
    const __m128d magnitude = Magnitude(_mm_mul_pd(_mm_mul_pd(held, g), _mm_set1_pd(kDetectorInputGain)));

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
      envelope = Select(blendedLanes, mixed, main);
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
    const __m128d exponent = _mm_mul_pd(Select(inKnee, kneeDb, aboveDb), gainScale);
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
  static double Low(__m128d v) noexcept { return _mm_cvtsd_f64(v); }
  static double High(__m128d v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
  static __m128d Magnitude(__m128d v) noexcept
  {
    return _mm_andnot_pd(_mm_set1_pd(-0.0), v);
  }
  static __m128d Select(__m128d mask, __m128d ifSet, __m128d otherwise) noexcept
  {
    return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
  }
  static bool HasKnee(const CompressorChannel& c) noexcept { return c.gainComputer.KneeWidthPositive() > 0.0; }
  static double KneeFactor(const CompressorChannel& c) noexcept
  {
    return HasKnee(c) ? 0.5 * c.gainComputer.Slope() / c.gainComputer.KneeWidthPositive() : 0.0;
  }
  // One follower step per lane, and the level below which an envelope is 0.
  [[gnu::always_inline]] static __m128d Follow(__m128d state, __m128d in, __m128d attack, __m128d release,
                                               __m128d attackRest, __m128d releaseRest) noexcept
  {
    const __m128d rising = _mm_cmplt_pd(state, in);
    const __m128d pole = Select(rising, attack, release);
    const __m128d rest = Select(rising, attackRest, releaseRest);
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
  __m128d mainAttackRest;
  __m128d mainReleaseRest;
  __m128d slowAttackRest;
  __m128d slowReleaseRest;
  __m128d blendedLanes;
  bool anyBlended;
  __m128d blend;
  __m128d blendRest;
  __m128d main;
  __m128d slow;
  __m128d g;
  __m128d smallest;
  const FastExpLog::Tables& tables;
};
