#pragma once

#include "engine/CompressorChannel.h"
#include "engine/Decibels.h"
#include "engine/FastExpLog.h"
#include "engine/GainTables.h"
#include "engine/Lanes.h"
#include "engine/SampleGuard.h"

#include <array>
#include <limits>

// The per-sample work of the channel compressor, written once over a lane type of Lanes.h: Kernel<double>
// runs one channel, Kernel<Lanes::LanePair> two channels in the two lanes of one register, every lane bit for
// bit what Kernel<double> gives for its channel. The channels' settings and state are copied into locals
// once per block (the samples might otherwise alias them). A test that picks a branch tests every lane, so
// a branch is skipped only while no lane needs it; where lanes need different branches both are computed
// and each lane selects its own, so that a lane's result never depends on the other.
//
// Each sample is one dependency chain (this sample's gain scales the next detector input), so a channel's
// speed is the latency of that chain. The reference model in tests/engine/CompressorReference.h evaluates
// the per-sample formulas directly; this kernel differs from it where the result cannot change by more
// than a few rounding steps (the tests bound the drift at 1e-12 relative):
//  - the gain is kept as two factors (see FastExpLog::Factors), and the next detector input is the sample
//    times the first, then the second: only that last product waits for the gain's last factor;
//  - it skips the rectifier's exponentials where they cannot matter: a detector magnitude at or below the
//    knee start always rectifies to 0, and from 0.4 up d tanh(50 d) rounds to |d| (e^-40 is below the
//    rounding step of 1); where the branch predictor guesses those tests right, the next sample's work
//    need not wait for this one's gain either;
//  - it writes d / (1 + e^-100d) - d / (1 + e^100d) as (|d| - |d| e) / (1 + e) with e = e^-100|d|: one
//    exponential instead of two;
//  - it steps the followers as r + pole (state - r), one product after the comparison instead of two, and
//    flushes an envelope below kSmallestLevel as the next sample reads it (the level of this one takes the
//    threshold's linear value, beside which such an envelope is nothing);
//  - above the knee it takes the gain as one power of the level (see GainTables.h) where the ratio's table
//    holds it; inside the knee, and wherever the power does not apply, it folds the ratio's integer power
//    into the curve's final exponential, exp(g k)^n = exp(g k n), and k n and the knee's division into the
//    curve's factors;
//  - it uses only the curve's positive side, which is the only one the envelope (never negative) reaches;
//  - it takes its exponentials and its logarithm from FastExpLog, inline and a few units in the last place
//    from the library's, and its logarithm's table and interval centres for the power as well.
// Bad input stays contained: a non-finite sample is heard, and passed on, as silence; the detector hears
// samples held within +-kLargestSample (the output is the sample times its gain, whatever its size);
// envelopes that have decayed below kSmallestLevel are 0.
template <typename V> class CompressorChannel::Kernel
{
public:
  static constexpr int kLanes = Lanes::kCount<V>;
  using Channels = std::array<CompressorChannel*, kLanes>;
  using Mask = Lanes::Mask<V>;

  // Inlined, so that the compiler keeps the members in registers rather than in the object.
  [[gnu::always_inline]] explicit Kernel(const Channels& c) noexcept : Kernel(c, Read(c)) {}

  // Gives every lane's state back to its channel.
  [[gnu::always_inline]] void Save() const noexcept
  {
    for (int lane = 0; lane < kLanes; ++lane)
    {
      CompressorChannel& c = *channels[static_cast<std::size_t>(lane)];
      c.mainFollower.state = FlushedLevel(Lanes::Lane(main, lane));
      c.slowFollower.state = FlushedLevel(Lanes::Lane(slow, lane));
      c.gainLead = Lanes::Lane(gainLead, lane);
      c.gainTail = Lanes::Lane(gainTail, lane);
      c.minGain = Lanes::Lane(smallest, lane);
    }
  }

  // Inlined into the loops, so that the envelopes and the gain stay in registers from sample to sample.
  [[gnu::always_inline]] V Step(V x) noexcept
  {
    using namespace Lanes;
    constexpr double kRoundedCornerEnd = 0.4;
    x = FiniteOrZero(x);
    const V heard = Abs(Held(x)) * kDetectorInputGain;

    // While the sample times the gain before this one stays below the knee start over the most the gain
    // can rise in a sample, this gain cannot take the sample above the knee start and the rectifier gives
    // 0 whatever this gain is: the test waits for the gain one sample older, so that the next sample
    // neither waits for this one's gain nor, on a wrong guess of the branch, long for the test. Where
    // nothing bounds the rise (followers that do not smooth, for one) the quotient is 0 and rules nothing
    // out, not even after a gain of 0. A lane ruled out must truly lie at or below the knee start, since in
    // a pair it still takes the rectifier's value whenever the other lane needs it.
    const Mask ruledOut = heard * gainBefore < quietest;
    gainBefore = gain;
    V r = 0.0;
    if (!All(ruledOut))
    {
      const V magnitude = (heard * gainLead) * gainTail;
      const Mask above = magnitude > kneeStart;
      if (Any(above))
      {
        V rectified = magnitude;
        if (Any(And(above, magnitude < kRoundedCornerEnd)))
        {
          // From 0.4 up e rounds away and the quotient is exactly the magnitude; at or below the knee start
          // the max gives 0: in every lane the value that its own tests would choose.
          const FastExpLog::Factors<V> e =
              FastExpLog::ExpFactorsInRange(Max(magnitude * -100.0, FastExpLog::kExpLowest), tables);
          rectified = (magnitude - (magnitude * e.lead) * e.tail) / (1.0 + e.lead * e.tail);
        }
        r = Max(rectified - kneeStart, 0.0);
      }
    }

    main = Follow(main, r, mainAttack, mainRelease);
    slow = Follow(slow, r, slowAttack, slowRelease);
    // A lane without automatic release weighs its main envelope by 1 and its slow one by 0: exactly main.
    const V envelope = anyBlended ? main * mainWeight + slow * slowWeight : main;
    const V u = envelope + thresholdLinear;

    // Each lane takes the power where it covers u, else the knee's table where it covers u, else the
    // logarithm, the curve and the exponential.
    FastExpLog::Factors<V> g;
    const Mask powered = power.Covers(u);
    if (All(powered)) [[likely]]
    {
      g = power.Of(u, tables);
    }
    else
    {
      const V position = knee.Position(u);
      const Mask kneed = knee.Covers(position);
      if (All(Or(powered, kneed)))
      {
        g = knee.Of(position);
      }
      else
      {
        g = CurveGain(u);
        if (Any(kneed))
          g = Choose(kneed, knee.Of(position), g);
      }
      if (Any(powered))
        g = Choose(powered, power.Of(u, tables), g);
    }
    gainLead = g.lead;
    gainTail = g.tail;
    gain = g.lead * g.tail;
    smallest = Min(gain, smallest);
    return x * gain;
  }

private:
  // One channel's settings and state as the lanes take them.
  struct Scalars
  {
    double kneeStart;
    double thresholdLinear;
    double threshold;
    double kneeLower;
    double kneeUpper;
    bool hasKnee;
    double kneeExponent;  // the knee's factor 0.5 slope / width, times k n
    double slopeExponent; // the slope times k n
    double quietest;      // the knee start over the gain's largest rise
    double mainAttack;
    double mainRelease;
    double slowAttack;
    double slowRelease;
    bool blended;
    double mainWeight;
    double slowWeight;
    double main;
    double slow;
    double gainLead;
    double gainTail;
    double smallest;
  };

  static std::array<Scalars, kLanes> Read(const Channels& channels) noexcept
  {
    std::array<Scalars, kLanes> all{};
    for (int lane = 0; lane < kLanes; ++lane)
    {
      const CompressorChannel& c = *channels[static_cast<std::size_t>(lane)];
      const GainComputer& curve = c.gainComputer;
      const double gainScale = Decibels::k * c.gainExponent;
      const bool hasKnee = curve.KneeWidthPositive() > 0.0;
      all[static_cast<std::size_t>(lane)] = {
          c.kneeStartLin,
          c.thresholdLin,
          curve.ThresholdPositiveDb(),
          curve.KneeLowerPositive(),
          curve.KneeUpperPositive(),
          hasKnee,
          hasKnee ? 0.5 * curve.Slope() / curve.KneeWidthPositive() * gainScale : 0.0,
          curve.Slope() * gainScale,
          c.kneeStartLin / c.gainRiseLimit,
          c.mainFollower.attackCoef,
          c.mainFollower.releaseCoef,
          c.slowFollower.attackCoef,
          c.slowFollower.releaseCoef,
          c.autoRelease,
          c.autoRelease ? c.autoReleaseBlend : 1.0,
          c.autoRelease ? 1.0 - c.autoReleaseBlend : 0.0,
          c.mainFollower.state,
          c.slowFollower.state,
          c.gainLead,
          c.gainTail,
          c.minGain,
      };
    }
    return all;
  }

  [[gnu::always_inline]] Kernel(const Channels& c, const std::array<Scalars, kLanes>& s) noexcept
      : channels(c), kneeStart(Field(s, &Scalars::kneeStart)), thresholdLinear(Field(s, &Scalars::thresholdLinear)),
        threshold(Field(s, &Scalars::threshold)), kneeLower(Field(s, &Scalars::kneeLower)),
        kneeUpper(Field(s, &Scalars::kneeUpper)),
        hasKnee(Lanes::EachMask<V>([&](int lane) { return s[static_cast<std::size_t>(lane)].hasKnee; })),
        kneeExponent(Field(s, &Scalars::kneeExponent)), slopeExponent(Field(s, &Scalars::slopeExponent)),
        quietest(Field(s, &Scalars::quietest)),
        mainAttack(Field(s, &Scalars::mainAttack)), mainRelease(Field(s, &Scalars::mainRelease)),
        slowAttack(Field(s, &Scalars::slowAttack)), slowRelease(Field(s, &Scalars::slowRelease)),
        anyBlended(AnyOf(s, &Scalars::blended)), mainWeight(Field(s, &Scalars::mainWeight)),
        slowWeight(Field(s, &Scalars::slowWeight)),
        power([&](int lane) -> const GainPowerSetting& { return c[static_cast<std::size_t>(lane)]->power; },
              [&](int lane) -> const GainPowerTable& { return c[static_cast<std::size_t>(lane)]->CurveTables().power; }),
        knee([&](int lane) -> const KneeGainSetting& { return c[static_cast<std::size_t>(lane)]->knee; },
             [&](int lane) -> const KneeGainTable& { return c[static_cast<std::size_t>(lane)]->CurveTables().knee; }),
        main(Field(s, &Scalars::main)), slow(Field(s, &Scalars::slow)), gainLead(Field(s, &Scalars::gainLead)),
        gainTail(Field(s, &Scalars::gainTail)), gain(gainLead * gainTail),
        smallest(Field(s, &Scalars::smallest)), gainBefore(std::numeric_limits<double>::infinity()),
        tables(FastExpLog::GetTables())
  {
  }

  static V Field(const std::array<Scalars, kLanes>& s, double Scalars::*member) noexcept
  {
    return Lanes::Each<V>([&](int lane) { return s[static_cast<std::size_t>(lane)].*member; });
  }
  static bool AnyOf(const std::array<Scalars, kLanes>& s, bool Scalars::*member) noexcept
  {
    for (const Scalars& lane : s)
      if (lane.*member)
        return true;
    return false;
  }

  // One follower step, from its state as this sample reads it: flushed to 0 below kSmallestLevel.
  [[gnu::always_inline]] static V Follow(V state, V in, V attack, V release) noexcept
  {
    using namespace Lanes;
    const V from = Select(state >= kSmallestLevel, state, 0.0);
    return in + Select(in > from, attack, release) * (from - in);
  }

  [[gnu::always_inline]] static FastExpLog::Factors<V> Choose(Mask m, FastExpLog::Factors<V> ifSet,
                                                             FastExpLog::Factors<V> otherwise) noexcept
  {
    return {Lanes::Select(m, ifSet.lead, otherwise.lead), Lanes::Select(m, ifSet.tail, otherwise.tail)};
  }

  // The gain from the logarithm, the curve and the exponential, for u wherever it lies.
  [[gnu::always_inline]] FastExpLog::Factors<V> CurveGain(V u) const noexcept
  {
    using namespace Lanes;
    const V level = FastExpLog::LogOf(Max(u, Decibels::kLevelFloor), tables) * Decibels::kGainToDb;
    const Mask inKnee = And(hasKnee, And(kneeLower < level, level < kneeUpper));
    const V kneePart = (kneeLower - level) * ((level - kneeLower) * kneeExponent);
    const V abovePart = Select(level > threshold, Min((threshold - level) * slopeExponent, 0.0), 0.0);
    return FastExpLog::ExpFactors(Select(inKnee, kneePart, abovePart), tables);
  }

  const Channels channels;
  const V kneeStart;
  const V thresholdLinear;
  const V threshold;
  const V kneeLower;
  const V kneeUpper;
  const Mask hasKnee;
  const V kneeExponent;
  const V slopeExponent;
  const V quietest;
  const V mainAttack;
  const V mainRelease;
  const V slowAttack;
  const V slowRelease;
  const bool anyBlended;
  const V mainWeight;
  const V slowWeight;
  const GainPowerLanes<V> power;
  const KneeGainLanes<V> knee;
  V main;
  V slow;
  V gainLead;
  V gainTail;
  V gain;
  V smallest;
  V gainBefore; // the gain of the sample before the last; unknown (infinite) as a block starts
  const FastExpLog::Tables& tables;
};
