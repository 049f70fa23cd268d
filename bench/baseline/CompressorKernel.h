#pragma once

// Frozen copy of engine/CompressorKernel.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/CompressorChannel.h"
#include "bench/baseline/Decibels.h"
#include "bench/baseline/FastExpLog.h"
#include "bench/baseline/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace baseline
{

// The per-sample work of one channel, with the channel's settings and state copied into locals once per
// block (the samples might otherwise alias them, and the settings are read once per block; see Relaxed).
//
// Each sample is one dependency chain (this sample's gain scales the next detector input), so a channel's
// speed is the latency of that chain. The reference model in tests/engine/CompressorReference.h evaluates
// the per-sample formulas directly; this kernel differs from it where the result cannot change by more
// than a few rounding steps (the tests bound the drift at 1e-12 relative):
//  - it skips the rectifier's exponentials where they cannot matter: a detector magnitude at or below the
//    knee start always rectifies to 0, and from 0.4 up d tanh(50 d) rounds to |d| (e^-40 is below the
//    rounding step of 1); where the branch predictor guesses those tests right, the next sample's work
//    need not wait for this one's gain either;
//  - it writes d / (1 + e^-100d) - d / (1 + e^100d) as |d| (1 - e) / (1 + e) with e = e^-100|d|: one
//    exponential instead of two;
//  - it folds the ratio's integer power into the curve's final exponential, exp(g k)^n = exp(g k n), and
//    the knee's division into a factor;
//  - it uses only the curve's positive side, which is the only one the envelope (never negative) reaches;
//  - it takes its exponentials and its logarithm from FastExpLog, inline and a few units in the last place
//    from the library's, which shortens the instruction stream that the two channels share.
// Bad input stays contained: a non-finite sample is heard, and passed on, as silence; the detector hears
// samples held within +-kLargestSample (the output is the sample times its gain, whatever its size);
// envelopes that have decayed below kSmallestLevel are 0.
class CompressorChannel::Kernel
{
public:
  explicit Kernel(const CompressorChannel& c) noexcept
      : kneeStart(c.kneeStartLin), thresholdLinear(c.thresholdLin),
        threshold(c.gainComputer.ThresholdPositiveDb()), kneeLower(c.gainComputer.KneeLowerPositive()),
        kneeUpper(c.gainComputer.KneeUpperPositive()), slope(c.gainComputer.Slope()),
        hasKnee(c.gainComputer.KneeWidthPositive() > 0.0),
        kneeFactor(hasKnee ? 0.5 * slope / c.gainComputer.KneeWidthPositive() : 0.0),
        gainScale(Decibels::k * c.gainExponent), blended(c.autoRelease), blend(c.autoReleaseBlend),
        mainAttack(c.mainFollower.attackCoef), mainRelease(c.mainFollower.releaseCoef),
        slowAttack(c.slowFollower.attackCoef), slowRelease(c.slowFollower.releaseCoef),
        main(c.mainFollower.state), slow(c.slowFollower.state), g(c.gain), smallest(c.minGain),
        tables(FastExpLog::GetTables())
  {
  }

  void Save(CompressorChannel& c) const noexcept
  {
    c.mainFollower.state = main;
    c.slowFollower.state = slow;
    c.gain = g;
    c.minGain = smallest;
  }

  // Inlined into the loops, so that the envelopes and the gain stay in registers from sample to sample.
  [[gnu::always_inline]] double Step(double x) noexcept
  {
    constexpr double kRoundedCornerEnd = 0.4;
    if (!(std::fabs(x) <= std::numeric_limits<double>::max())) // NaN fails too
    {
      x = 0.0;
    }
    const double held = std::clamp(x, -kLargestSample, kLargestSample);
    const double magnitude = std::fabs(held * g * kDetectorInputGain);
    double r = 0.0;
    if (magnitude > kneeStart)
    {
      if (magnitude < kRoundedCornerEnd)
      {
        const double e = FastExpLog::Exp(-100.0 * magnitude, tables);
        r = std::max(0.0, magnitude * (1.0 - e) / (1.0 + e) - kneeStart);
      }
      else
      {
        r = magnitude - kneeStart;
      }
    }
    const double cm = r > main ? mainAttack : mainRelease;
    main = (1.0 - cm) * r + cm * main;
    main = main < kSmallestLevel ? 0.0 : main;
    const double cs = r > slow ? slowAttack : slowRelease;
    slow = (1.0 - cs) * r + cs * slow;
    slow = slow < kSmallestLevel ? 0.0 : slow;
    const double envelope = blended ? main * blend + slow * (1.0 - blend) : main;

    const double level =
        FastExpLog::Log(std::max(Decibels::kLevelFloor, envelope + thresholdLinear), tables) * Decibels::kGainToDb;
    double curveDb = 0.0;
    if (hasKnee && kneeLower < level && level < kneeUpper)
    {
      curveDb = (kneeLower - level) * ((level - kneeLower) * kneeFactor);
    }
    else if (level > threshold)
    {
      curveDb = std::min(0.0, (threshold - level) * slope);
    }
    g = FastExpLog::Exp(curveDb * gainScale, tables);

    smallest = g < smallest ? g : smallest;
    return x * g;
  }

private:
  // The lane kernel takes its settings and state from two of these, and gives its state back through them.
  friend class CompressorChannel::StereoKernel;

  const double kneeStart;
  const double thresholdLinear;
  const double threshold;
  const double kneeLower;
  const double kneeUpper;
  const double slope;
  const bool hasKnee;
  const double kneeFactor;
  const double gainScale;
  const bool blended;
  const double blend;
  const double mainAttack;
  const double mainRelease;
  const double slowAttack;
  const double slowRelease;
  double main;
  double slow;
  double g;
  double smallest;
  const FastExpLog::Tables& tables;
};
} // namespace baseline
