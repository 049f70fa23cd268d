#pragma once

// A slow reference model of the channel compressor: its settings tables and per-sample formulas evaluated
// directly (both exponentials of the rectifier, the curve's exponential raised to the ratio's power, the
// knee's division where it stands), written apart from the engine so that tests can hold the engine's
// faster kernel against it. It shares no code with the engine.

#include "engine/Decibels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace reference
{
constexpr double kDbToGain = Decibels::k;
constexpr double kGainToDb = Decibels::kGainToDb;

struct RatioRow
{
  double ratio;
  int exponent;
  double kneeWidthDb;
};
constexpr std::array<RatioRow, 3> kRatioRows{{{1.8, 2, 8.0}, {3.4, 4, 1.4}, {9.5, 11, 1.6}}};

struct AttackRow
{
  double value;
  double blend;
};
constexpr std::array<AttackRow, 6> kAttackRows{
    {{0.01, 0.7}, {0.02, 0.68}, {0.04, 0.61}, {0.13, 0.5}, {0.3, 0.3}, {1.0, 0.17}}};

struct ReleaseRow
{
  double value;
  double ms;
};
constexpr std::array<ReleaseRow, 4> kReleaseRows{
    {{0.01, 90.24}, {0.06, 118.44}, {0.13, 157.92}, {0.4, 310.2}}};

inline double Pole(double rateTimesSeconds)
{
  return std::exp(-1.0 / rateTimesSeconds);
}

// Everything the per-sample formulas need, in the channel's own terms.
struct Settings
{
  int rate = 48000;
  double thresholdDb = 0.0;
  double ratio = 1.8;
  int exponent = 2;
  double kneeWidthDb = 8.0;
  double attackValue = 0.01;
  double releaseValue = 0.01;
  bool autoRelease = false;
  double blend = 0.5;
};

// Settings of a channel that received SetSampleRate(rate), SetThreshold, SetRatio, SetRelease and then
// SetAttack with these indices (attack last, so that under automatic release the blend is the table's).
inline Settings TableSettings(int rate, double thresholdDb, int ratioIndex, int attackIndex, int releaseIndex)
{
  Settings s;
  s.rate = rate;
  s.thresholdDb = thresholdDb;
  s.ratio = kRatioRows[ratioIndex].ratio;
  s.exponent = kRatioRows[ratioIndex].exponent;
  s.kneeWidthDb = kRatioRows[ratioIndex].kneeWidthDb;
  s.attackValue = kAttackRows[attackIndex].value;
  s.autoRelease = releaseIndex == 4;
  s.releaseValue = s.autoRelease ? 0.0 : kReleaseRows[releaseIndex].value;
  s.blend = s.autoRelease ? kAttackRows[attackIndex].blend : 0.5;
  return s;
}

// The soft-knee curve in dB, in closed form: 0 below the knee, -slope (level - lower)^2 / (2 width) inside,
// (threshold - level) slope above.
inline double CurveDb(double levelDb, double thresholdDb, double kneeWidthDb, double slope)
{
  const double lower = thresholdDb - kneeWidthDb / 2;
  const double upper = thresholdDb + kneeWidthDb / 2;
  if (kneeWidthDb > 0 && levelDb > lower && levelDb < upper)
  {
    return -slope * (levelDb - lower) * (levelDb - lower) / (2 * kneeWidthDb);
  }
  return levelDb > thresholdDb ? (thresholdDb - levelDb) * slope : 0.0;
}

class Compressor
{
public:
  explicit Compressor(const Settings& s) { Reconfigure(s); }

  // New settings with the envelopes kept. Outside automatic release the slow follower keeps the poles it
  // had (it still runs on every sample).
  void Reconfigure(const Settings& s)
  {
    settings = s;
    const double rate = s.rate;
    mainAttack = Pole(rate * (127 * s.attackValue + 0.3854) / 1000);
    mainRelease = Pole(rate * (564 * s.releaseValue + 84.6) / 1000);
    if (s.autoRelease)
    {
      slowAttack = Pole(rate * (11000 * s.attackValue + 5.576) / 1000);
      mainRelease = Pole(rate * 2.8);
      slowRelease = Pole(rate * 6.2);
    }
    slope = 1 - 1 / s.ratio;
    lower = s.thresholdDb - s.kneeWidthDb / 2;
    upper = s.thresholdDb + s.kneeWidthDb / 2;
    thresholdLin = std::exp(s.thresholdDb * kDbToGain);
    kneeStartLin = std::exp((s.thresholdDb - s.kneeWidthDb / 2) * kDbToGain);
  }

  // New settings while the channel plays: when they change the curve or how the envelope is formed, the
  // envelope moves to where the new curve gives the gain of the last sample (found by bisection, as the
  // curve falls with the envelope; 0 when even silence reduces more), both followers scaled alike under
  // automatic release.
  void Move(const Settings& s)
  {
    const Settings old = settings;
    Reconfigure(s);
    const bool sameShape = old.thresholdDb == s.thresholdDb && old.ratio == s.ratio &&
                           old.exponent == s.exponent && old.kneeWidthDb == s.kneeWidthDb &&
                           old.autoRelease == s.autoRelease && (!s.autoRelease || old.blend == s.blend);
    if (sameShape || !(gain > 0 && gain <= 1))
      return;
    double low = 0.0;
    double high = 1e6;
    if (StaticGain(thresholdLin) <= gain)
      high = 0.0;
    for (int i = 0; i < 200 && high > low; ++i)
    {
      const double middle = 0.5 * (low + high);
      (StaticGain(middle + thresholdLin) > gain ? low : high) = middle;
    }
    const double wanted = high;
    if (!s.autoRelease)
    {
      main = wanted;
      return;
    }
    const double now = Envelope();
    if (now > 0)
    {
      main *= wanted / now;
      slow *= wanted / now;
    }
    else
    {
      main = slow = wanted;
    }
  }

  // The static curve raised to the ratio's power, for a linear level: the knee's square as
  // (lower - level) ((level - lower) / width x 0.5 x slope), the order in which the engine's curve rounds.
  double StaticGain(double x) const
  {
    const double level = std::log(std::max(1e-9, std::fabs(x))) * kGainToDb;
    double g = 0;
    if (settings.kneeWidthDb > 0 && lower < level && level < upper)
    {
      g = (lower - level) * ((level - lower) / settings.kneeWidthDb * 0.5 * slope);
    }
    else if (level > settings.thresholdDb)
    {
      g = std::min(0.0, (settings.thresholdDb - level) * slope);
    }
    return std::pow(std::exp(g * kDbToGain), settings.exponent);
  }

  // What the rectifier hands the followers for a detector sample d.
  double Rectified(double d) const
  {
    const double r = d / (1 + std::exp(-100 * d)) - d / (1 + std::exp(100 * d)) - kneeStartLin;
    return r > 0 ? r : 0.0;
  }

  double Envelope() const
  {
    return settings.autoRelease ? main * settings.blend + slow * (1 - settings.blend) : main;
  }

  double Process(double x)
  {
    const double r = Rectified(x * gain);
    main = Follow(main, r, mainAttack, mainRelease);
    slow = Follow(slow, r, slowAttack, slowRelease);
    gain = StaticGain(Envelope() + thresholdLin);
    minGain = std::min(minGain, gain);
    return x * gain;
  }

  double gain = 1.0;
  double minGain = 1.0;
  double main = 0.0;
  double slow = 0.0;

  Settings settings;
  double mainAttack = 0, mainRelease = 0, slowAttack = 0, slowRelease = 0;
  double slope = 0, lower = 0, upper = 0, thresholdLin = 0, kneeStartLin = 0;

private:
  static double Follow(double state, double input, double attack, double release)
  {
    const double c = input > state ? attack : release;
    return (1 - c) * input + c * state;
  }
};
} // namespace reference
