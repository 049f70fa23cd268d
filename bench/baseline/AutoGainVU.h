#pragma once

// Frozen copy of engine/AutoGainVU.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/AutoGainBase.h"

namespace baseline
{

// VU-style measurement: the per-frame peak of all channels, raised by about 3.9 dB, through a peak
// follower and then a VU ballistic, both falling 60 dB in 300 ms. The level is the block's highest VU
// value in dB plus levelOffsetDb.
class AutoGainVU final : public AutoGainBase
{
public:
  double Measure(const double* const* channels, int frames) noexcept override;
  void SetMeasurementRate(int rate) noexcept override;
  void ClearMeasurement() noexcept override;

  const EnvelopeFollower& PeakFollower() const noexcept { return peakFollower; }
  const EnvelopeFollower& VuFollower() const noexcept { return vuFollower; }

  double levelOffsetDb = 18.0;

private:
  // Poles stay 0 (no smoothing) until SetSampleRate.
  EnvelopeFollower peakFollower;
  EnvelopeFollower vuFollower;
};
} // namespace baseline
