#pragma once

// Frozen copy of engine/GainComputer.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "engine/Relaxed.h"

namespace baseline
{

// Soft-knee static curve of the compressor: maps a linear level to a linear gain. Non-negative and
// negative inputs have their own threshold and knee; the compressor only ever feeds non-negative levels.
class GainComputer
{
public:
  // The settings may be rewritten from another thread while the audio thread reads them (see Relaxed).
  void SetRatioSlope(double newRatio) noexcept;
  void SetThresholdPositive(double dB) noexcept;
  void SetThresholdNegative(double dB) noexcept;
  void SetKneePositive(double width) noexcept;
  void SetKneeNegative(double width) noexcept;

  // Linear gain for the linear level x; x < 0 selects the negative settings, 0 the positive ones.
  double ComputeGain(double x) const noexcept;

  // Feed-forward use of the curve on a buffer in place: every sample is offset by inputOffset and scaled
  // by the gain of its own level.
  void ProcessBuffer(double* samples, int count) noexcept;
  double BufferMinGain() const noexcept { return bufferMinGain; }

  double ThresholdPositiveDb() const noexcept { return thresholdPositiveDb; }
  double ThresholdNegativeDb() const noexcept { return thresholdNegativeDb; }
  double KneeLowerPositive() const noexcept { return kneeLowerPositive; }
  double KneeUpperPositive() const noexcept { return kneeUpperPositive; }
  double KneeLowerNegative() const noexcept { return kneeLowerNegative; }
  double KneeUpperNegative() const noexcept { return kneeUpperNegative; }
  double KneeWidthPositive() const noexcept { return kneeWidthPositive; }
  double KneeWidthNegative() const noexcept { return kneeWidthNegative; }
  double Ratio() const noexcept { return ratio; }
  double Slope() const noexcept { return slope; }

private:
  double GainAtLevel(double levelDb, bool negativeSide) const noexcept;

  Relaxed<double> thresholdPositiveDb = 0.0;
  Relaxed<double> thresholdNegativeDb = 0.0;
  Relaxed<double> kneeLowerPositive = -3.0;
  Relaxed<double> kneeUpperPositive = 3.0;
  Relaxed<double> kneeLowerNegative = -3.0;
  Relaxed<double> kneeUpperNegative = 3.0;
  Relaxed<double> kneeWidthPositive = 6.0;
  Relaxed<double> kneeWidthNegative = 6.0;
  Relaxed<double> ratio = 1.0;
  Relaxed<double> slope = 1.0; // 1 - 1 / ratio once a ratio is set; a hard limiter's slope until then
  double bufferMinGain = 1.0;
  double inputOffset = 1e-10;
};
} // namespace baseline
