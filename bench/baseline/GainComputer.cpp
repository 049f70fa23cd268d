// Frozen copy of engine/GainComputer.cpp as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/GainComputer.h"

#include "bench/baseline/Decibels.h"

#include <algorithm>
#include <cmath>

namespace baseline
{

namespace
{
// The curve in dB for one side's settings.
double CurveDb(double levelDb, double thresholdDb, double kneeWidth, double kneeLower, double kneeUpper,
               double slope) noexcept
{
  if (kneeWidth > 0.0 && kneeLower < levelDb && levelDb < kneeUpper)
  {
    // -slope (level - lower)^2 / (2 width), in the order that gives the curve its exact values.
    return (kneeLower - levelDb) * ((levelDb - kneeLower) / kneeWidth * 0.5 * slope);
  }
  if (levelDb > thresholdDb)
  {
    return std::min(0.0, (thresholdDb - levelDb) * slope);
  }
  return 0.0;
}
} // namespace

void GainComputer::SetRatioSlope(double newRatio) noexcept
{
  ratio = newRatio;
  slope = 1.0 - 1.0 / newRatio;
}

void GainComputer::SetThresholdPositive(double dB) noexcept
{
  thresholdPositiveDb = dB;
  kneeLowerPositive = dB - kneeWidthPositive / 2.0;
  kneeUpperPositive = dB + kneeWidthPositive / 2.0;
}

void GainComputer::SetThresholdNegative(double dB) noexcept
{
  thresholdNegativeDb = dB;
  kneeLowerNegative = dB - kneeWidthNegative / 2.0;
  kneeUpperNegative = dB + kneeWidthNegative / 2.0;
}

void GainComputer::SetKneePositive(double width) noexcept
{
  kneeWidthPositive = width;
  kneeLowerPositive = thresholdPositiveDb - width / 2.0;
  kneeUpperPositive = thresholdPositiveDb + width / 2.0;
}

void GainComputer::SetKneeNegative(double width) noexcept
{
  kneeWidthNegative = width;
  kneeLowerNegative = thresholdNegativeDb - width / 2.0;
  kneeUpperNegative = thresholdNegativeDb + width / 2.0;
}

double GainComputer::GainAtLevel(double levelDb, bool negativeSide) const noexcept
{
  const double g = negativeSide ? CurveDb(levelDb, thresholdNegativeDb, kneeWidthNegative, kneeLowerNegative,
                                          kneeUpperNegative, slope)
                                : CurveDb(levelDb, thresholdPositiveDb, kneeWidthPositive, kneeLowerPositive,
                                          kneeUpperPositive, slope);
  return Decibels::lin(g);
}

double GainComputer::ComputeGain(double x) const noexcept
{
  return GainAtLevel(Decibels::LevelDb(x), x < 0.0);
}

void GainComputer::ProcessBuffer(double* samples, int count) noexcept
{
  bufferMinGain = 1.0;
  for (int i = 0; i < count; ++i)
  {
    const double s = samples[i] - inputOffset;
    // The side test here is "s >= 0", so a NaN sample takes the negative settings.
    const double gain = GainAtLevel(Decibels::LevelDb(s), !(s >= 0.0));
    if (gain < bufferMinGain)
    {
      bufferMinGain = gain;
    }
    samples[i] = s * gain;
  }
}
} // namespace baseline
