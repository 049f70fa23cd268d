#pragma once

#include "engine/EnvelopeFollower.h"

// A level meter with a learning gain. Each block it measures the level of a multichannel buffer (the
// measurement is the derived class's); when the level reaches a new peak at or above the gate it learns
// the gain that would bring that peak to targetLevel, at most +30 dB. A 600 ms smoother moves currentGain
// toward the learned gain. Nothing here allocates, locks or throws.
class AutoGainBase
{
public:
  virtual ~AutoGainBase() = default;

  virtual double GetLevel() const noexcept { return level; }
  // Measures frames frames of channels 0 ... numChannels - 1, stores the level in dB and returns it.
  virtual double Measure(const double* const* channels, int frames) noexcept = 0;
  virtual void SetSampleRate(int rate) noexcept = 0;
  // Clears the measurement's own state.
  virtual void Reset() noexcept = 0;

  // One block: measure, learn, smooth. channels must hold numChannels buffers of frames samples.
  void Process(double* const* channels, int frames) noexcept;
  // Forgets the learned gain: unity target, no peak, smoother from 0, measurement cleared.
  void RestartLearning() noexcept;
  void Prepare(int rate) noexcept;

  double CurrentGain() const noexcept { return currentGain; }
  double TargetGain() const noexcept { return targetGain; }
  double PeakLevel() const noexcept { return peakLevel; }
  int SampleRate() const noexcept { return sampleRate; }
  const EnvelopeFollower& GainSmoother() const noexcept { return gainSmoother; }
  bool NearPeakSeen() const noexcept { return nearPeakSeen; }

  // Set directly by the owner.
  double targetLevel = 0.0; // dB; the "0VU" choice of the automatic gain target
  double gateLevel = -120.0;
  int numChannels = 0; // channels of the next block
  bool alwaysLearn = false;
  bool applyGain = false; // multiply the block by the smoothed gain

protected:
  double level = -120.0;

private:
  double targetGain = 1.0;
  double peakLevel = -100.0;
  int sampleRate = 44100;
  // Poles stay 0 (no smoothing) until Prepare gives the meter its rate.
  EnvelopeFollower gainSmoother;
  bool nearPeakSeen = false;
  double currentGain = 1.0;
};
