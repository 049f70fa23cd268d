#pragma once

#include "dsp/DspOld/Biquad.h"

namespace DspOld
{

// Low shelf after the audio EQ cookbook: gain below the corner, unity at the Nyquist frequency.
class BiquadLs : public Biquad
{
public:
  // frequency as a fraction of the sample rate, gain in dB, shelf slope S (1 is the steepest without
  // overshoot). A slope of 0, or one that makes the square root's argument negative, gives NaN.
  void Setup(double frequency, double gainDb, double slope);
};

} // namespace DspOld
