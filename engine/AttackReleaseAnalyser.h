#pragma once

#include "engine/BoundedFifo.h"

#include <cstddef>
#include <span>

// Follows the crest factor of the channel average (instantaneous magnitude over the RMS of the last
// window) and records how long it keeps rising and how long it keeps falling. The automatic attack and
// release settings are derived from robust means of those durations.
//
// One thread at a time: the plug-in shares it between the audio and the main thread only through
// SharedAttackReleaseAnalyser.
class AttackReleaseAnalyser
{
public:
  // Longest window, far above any host rate; it only bounds the memory that a bogus rate could ask for.
  static constexpr int kMaxWindowLength = 1 << 22;

  // Setup, which allocates. A window below one frame is taken as one frame. A rate below one frame per
  // second leaves the timers at zero, so nothing is ever recorded.
  AttackReleaseAnalyser(int sampleRate, int windowLength);

  // Setup, the only other place that allocates: room for windows of up to windowLength frames. When it
  // has to grow it forgets everything, as Reset does.
  void Reserve(int windowLength);
  // As if freshly built for this rate and window, the window cut to the room there is. Never allocates.
  void Restart(int sampleRate, int windowLength) noexcept;

  // Forgets everything: window, lists, crest factor, timers and any reset request, as if freshly built.
  void Reset() noexcept;

  // Consumes one block: the average of channels 0 … channelCount − 1, frame by frame. Never allocates.
  void Feed(const double* const* channels, int channelCount, int frames);

  // Robust mean of a list of durations: the mean of the entries within two standard deviations of the
  // mean; 0 for an empty list.
  static double EstimateDuration(std::span<const double> durations);

  int SampleRate() const { return sampleRate; }
  int WindowLength() const { return windowLength; }
  // The longest window Restart can give it without allocating.
  int Room() const { return static_cast<int>(magnitudes.Room()); }

  // Completed rise and fall durations in seconds, oldest first, at most WindowLength() of each.
  const BoundedFifo<double>& RiseDurations() const { return riseDurations; }
  const BoundedFifo<double>& FallDurations() const { return fallDurations; }

  // The next Feed empties the window and both duration lists and starts a new first window; the
  // crest factor of the last evaluated frame and the running timers are kept.
  bool resetRequested = false;

private:
  void Evaluate(double magnitude);
  void EmptyQueues();

  int sampleRate;
  int windowLength;
  double framePeriod;
  BoundedFifo<double> magnitudes;
  BoundedFifo<double> riseDurations;
  BoundedFifo<double> fallDurations;
  double sumSquares = 0.0;
  double previousCrest = 0.0;
  double riseTimer = 0.0;
  double fallTimer = 0.0;
};
