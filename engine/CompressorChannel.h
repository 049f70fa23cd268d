#pragma once

#include "engine/EnvelopeFollower.h"
#include "engine/GainComputer.h"

// Feedback compressor for one channel. The detector listens to the compressor's own output (the input
// times the previous sample's gain); two envelope followers smooth it, the soft-knee curve turns it into a
// gain, and each ratio raises that gain to an integer power of its own.
//
// Settings are chosen by table index. An index outside a table leaves the channel as it was (except that
// SetRelease always leaves automatic release first). Process is real-time safe: it allocates nothing,
// takes no lock and cannot throw.
class CompressorChannel
{
public:
  static constexpr int kRatioCount = 3;
  static constexpr int kAttackCount = 6;
  static constexpr int kReleaseCount = 5;
  static constexpr int kAutoReleaseIndex = 4;

  void SetThreshold(double dB) noexcept;
  void SetRatio(int index) noexcept;
  void SetAttack(int index) noexcept;
  void SetRelease(int index) noexcept;
  void SetSampleRate(int rate) noexcept;
  // Recomputes all follower poles from the stored attack and release values and enters or leaves
  // automatic release.
  void UpdateTimeConstants(bool automaticRelease) noexcept;

  // Continuous settings, for callers that do not use the tables.
  void SetAttackValue(double a) noexcept;
  void SetRatioValue(double r) noexcept;
  void SetReleaseValue(double r) noexcept;

  // Compresses count samples in place; count <= 0 or no buffer does nothing.
  void Process(double* samples, int count) noexcept;

  // Steps both followers with |x| (no rectifier curve, no knee start) and returns the envelope that the
  // gain computer would see, less the threshold.
  double DetectorStep(double x) noexcept;

  double CurrentGain() const noexcept { return gain; }
  double MinGain() const noexcept { return minGain; }
  double MinGainDb() const noexcept { return GainComputer::LevelDb(minGain); }
  void ResetMinGain() noexcept { minGain = 1.0; }

  double Ratio() const noexcept { return ratio; }
  int GainExponent() const noexcept { return gainExponent; }
  double AttackValue() const noexcept { return attackValue; }
  double ReleaseValue() const noexcept { return releaseValue; }
  double AttackMs() const noexcept { return attackMs; }
  double ReleaseMs() const noexcept { return releaseMs; }
  bool AutoRelease() const noexcept { return autoRelease; }
  double AutoReleaseBlend() const noexcept { return autoReleaseBlend; }
  double ThresholdDb() const noexcept { return thresholdDb; }
  double ThresholdLin() const noexcept { return thresholdLin; }
  double KneeWidthDb() const noexcept { return kneeWidthDb; }
  double KneeStartLin() const noexcept { return kneeStartLin; }
  const EnvelopeFollower& MainFollower() const noexcept { return mainFollower; }
  const EnvelopeFollower& SlowFollower() const noexcept { return slowFollower; }
  const GainComputer& Curve() const noexcept { return gainComputer; }

private:
  double ratio = 1.0;
  double attackValue = 0.0;
  double releaseValue = 0.0;
  double attackMs = 0.8;
  double releaseMs = 50.0;
  double autoReleaseBlend = 0.5; // weight of the main envelope under automatic release
  int gainExponent = 1;
  double thresholdLin = 0.0; // added to the envelope before the curve
  double thresholdDb = 0.0;
  double detectorInputGain = 1.0;
  double gain = 1.0; // gain of the last sample; scales the next sample's detector input
  double kneeWidthDb = 0.0;
  double kneeStartLin = 0.0; // subtracted from the rectified detector: the lower knee bound, linear
  bool autoRelease = false;
  // The slow follower runs on every sample but only counts under automatic release; until that is first
  // selected its poles are 0 and it simply tracks its input.
  EnvelopeFollower mainFollower;
  EnvelopeFollower slowFollower;
  GainComputer gainComputer;
  double minGain = 1.0;
};
