#pragma once

// Frozen copy of engine/EnvelopeFollower.h as the benchmarks' baseline (see bench/README.md): never edited.
#include "engine/Relaxed.h"

#include <cmath>

namespace baseline
{

// One-pole attack/release smoother shared by the compressor's detector and the level meters.
// The owner computes the poles (see Pole) whenever its rate or its times change. The poles and the rate
// may be rewritten from another thread while the owner steps the follower; the state belongs to the thread
// that steps it.
struct EnvelopeFollower
{
  double state = 0.0;
  Relaxed<int> sampleRate{0};     // rate for which the owner computed the poles
  Relaxed<double> attackCoef{0};  // pole for inputs above the state
  Relaxed<double> releaseCoef{0}; // pole otherwise, an input equal to the state included

  double Step(double input) noexcept
  {
    const double c = input > state ? attackCoef.load() : releaseCoef.load();
    state = (1.0 - c) * input + c * state;
    return state;
  }

  // Pole of a smoother whose time constant spans `samples` samples: exp(-1 / samples). Callers pass the
  // product rate x time in the order their own formula multiplies it, since a different order can round
  // the pole differently. A span that is not positive (rate 0, or a nonsensical negative rate) gives 0,
  // so the follower tracks its input instead of running away.
  static double Pole(double samples) noexcept { return samples > 0.0 ? std::exp(-1.0 / samples) : 0.0; }
};
} // namespace baseline
