#pragma once

// Frozen copy of engine/AutoGainBase.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "bench/baseline/EnvelopeFollower.h"
#include "engine/Relaxed.h"

namespace baseline
{

// A level meter with a learning gain. Each block it measures the level of a multichannel buffer (the
// measurement is the derived class's); when the level reaches a new peak at or above the gate it learns
// the gain that would bring that peak to targetLevel, at most +30 dB. A 600 ms smoother moves currentGain
// toward the learned gain. Nothing here allocates, locks or throws.
//
// Lifecycle: Prepare (audio thread, inside the reset hook) sets the rate and clears everything; Reset
// (audio thread) clears everything, as if the input had been silent forever; Process (audio thread) runs
// one block. RestartLearning and targetLevel may be used from any thread while the audio thread
// processes.
class AutoGainBase
{
public:
  virtual ~AutoGainBase() = default;

  virtual double GetLevel() const noexcept { return level; }
  // Measures frames frames of channels 0 ... numChannels - 1, stores the level in dB and returns it.
  virtual double Measure(const double* const* channels, int frames) noexcept = 0;
  // Gives the measurement its rate.
  virtual void SetMeasurementRate(int rate) noexcept = 0;
  // Clears the measurement's own state.
  virtual void ClearMeasurement() noexcept = 0;

  // One block: measure, learn, smooth. channels must hold numChannels buffers of frames samples.
  // audio thread
  void Process(double* const* channels, int frames) noexcept;
  // Forgets the learned gain: unity target, no peak, smoother from 0, measurement cleared. From any
  // thread; it takes effect at the start of the next Process (or at once in Prepare and Reset).
  void RestartLearning() noexcept;
  // audio thread
  void Prepare(int rate) noexcept;
  // audio thread
  void Reset() noexcept;

  double CurrentGain() const noexcept { return currentGain; }
  double TargetGain() const noexcept { return targetGain; }
  double PeakLevel() const noexcept { return peakLevel; }
  int SampleRate() const noexcept { return sampleRate; }
  const EnvelopeFollower& GainSmoother() const noexcept { return gainSmoother; }
  bool NearPeakSeen() const noexcept { return nearPeakSeen; }

  // Set directly by the owner.
  Relaxed<double> targetLevel{0.0}; // dB; the "0VU" choice of the automatic gain target; any thread
  double gateLevel = -120.0;
  int numChannels = 0; // channels of the next block
  bool alwaysLearn = false;
  bool applyGain = false; // multiply the block by the smoothed gain

protected:
  // Written by the audio thread; the main thread may read it for display.
  Relaxed<double> level{-120.0};

private:
  void ApplyRestart() noexcept;

  double targetGain = 1.0;
  double peakLevel = -100.0;
  int sampleRate = 44100;
  // Poles stay 0 (no smoothing) until Prepare gives the meter its rate.
  EnvelopeFollower gainSmoother;
  bool nearPeakSeen = false;
  Relaxed<double> currentGain{1.0};
  // A request from any thread; it carries no data, so relaxed order is enough.
  Relaxed<bool> restartPending{false};
};
} // namespace baseline
