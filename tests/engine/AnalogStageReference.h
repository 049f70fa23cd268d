#pragma once

// An independent model of the analog stage's signal path, written from its defining formulas, against
// which the stage's output is checked.

#include "engine/Decibels.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace AnalogStageReference
{

constexpr double kDbToGain = Decibels::k;

inline double LevelGain(double headroomDb, double drive)
{
  return std::exp(headroomDb * (1.0 - drive / 2.0) * kDbToGain);
}

// c(x) in long double.
inline double Curve(double x)
{
  const long double v = x;
  const long double a = std::fabs(v);
  const long double n =
      v * (a * a * a * (0.0139332362248817L * v * v * v * v + 0.757118539838817L) + a + 0.773062670268356L);
  return double(n / (std::fabs(n) + 0.795956503022967L));
}

// The DC blockers' pole for a corner: exp(-2 pi fc / rate), the quotient taken in single precision.
inline double Pole(double cornerHz, int rate)
{
  const float share = float(cornerHz) / float(rate);
  return std::exp(-2.0 * std::numbers::pi * double(share));
}

inline double ComponentCorner(double componentOffset, double drive = 0.0)
{
  return 80.0 * drive + 5.0 * componentOffset + 3.0;
}

// y[n] = (1 + b) / 2 * (x[n] - x[n-1]) + b y[n-1]
struct Blocker
{
  explicit Blocker(double pole) : b(pole) {}
  double operator()(double x)
  {
    const double y = (1.0 + b) / 2.0 * (x - x1) + b * y1;
    x1 = x;
    y1 = y;
    return y;
  }
  double b;
  double x1 = 0.0;
  double y1 = 0.0;
};

// The hiss generator's signed output in [-1, 1).
struct Hiss
{
  double operator()()
  {
    s1 ^= s2;
    // The generator's scale is single precision, so the signed word is rounded to single precision.
    const double out = double(float(int32_t(s2)) * (1.0f / 2147483648.0f));
    s2 += s1;
    return out;
  }
  uint32_t s1 = 0x67452301u;
  uint32_t s2 = 0xefcdab89u;
};

inline double HardClip(double x)
{
  return x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
}

struct ModeZero
{
  double componentOffset = 0.0;
  int rate = 44100;
  double stageGain = 1.0;
  bool analogOff = false;
  bool hissOn = false;
  double hissLevel = 5.011872336273938e-06;
};

// Mode 0 over a whole signal, sample by sample.
inline std::vector<double> RunModeZero(const ModeZero& m, std::vector<double> x)
{
  const double level = LevelGain(18.0, 0.0);
  const double pole = Pole(ComponentCorner(m.componentOffset), m.rate);
  Blocker first(pole);
  Blocker second(pole);
  Hiss hiss;
  for (double& v : x)
  {
    double s = m.stageGain * first(v / level);
    if (!m.analogOff)
      s = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : Curve(s));
    if (m.hissOn)
      s += hiss() * m.hissLevel;
    s = second(s) * level;
    v = m.analogOff ? s : HardClip(s);
  }
  return x;
}

inline std::vector<double> Sine(std::size_t n, double amplitude, double hz, double rate)
{
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz / rate * double(i));
  return x;
}

} // namespace AnalogStageReference
