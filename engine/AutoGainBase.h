#pragma once

#include "engine/EnvelopeFollower.h"
#include "engine/Relaxed.h"

// A level meter with a learning gain. Each block it measures the level of a multichannel buffer (the
// measurement is the derived class's); when the level reaches a new peak at or above the gate it learns
// the gain that would bring that peak to targetLevel, at most +30 dB. A 600 ms smoother moves currentGain
// toward the learned gain. Nothing here allocates, locks or throws.
//
// Learning restarts from the gain the samples hear at that moment (the owner's trim in use, unity for a
// meter that nobody told otherwise): the smoother moves from there towards what it learns, so a restart
// never drops the gain towards silence first.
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
  // Forgets the learned gain: unity target, no peak, the smoother and the current gain at heardGain (the
  // gain the samples hear now), measurement cleared. From any thread; it takes effect at the start of the
  // next Process (or at once in Prepare and Reset).
  void RestartLearning(double heardGain = 1.0) noexcept;
  // audio thread
  void Prepare(int rate, double heardGain = 1.0) noexcept;
  // audio thread
  void Reset(double heardGain = 1.0) noexcept;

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
  void ApplyRestart(double heardGain) noexcept;

  double targetGain = 1.0;
  double peakLevel = -100.0;
  int sampleRate = 44100;
  // Poles stay 0 (no smoothing) until Prepare gives the meter its rate. It starts at unity, as after a
  // restart from unity.
  EnvelopeFollower gainSmoother{.state = 1.0};
  bool nearPeakSeen = false;
  Relaxed<double> currentGain{1.0};
  // A request from any thread, with the gain it restarts from: a lone value whose last write wins (a
  // request that arrives between the two stores restarts from one of the two gains), so relaxed order is
  // enough.
  Relaxed<double> restartGain{1.0};
  Relaxed<bool> restartPending{false};
};
