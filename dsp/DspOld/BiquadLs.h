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

  // From cos(w0), the amplitude A = 10^(gainDb / 40) and beta = 2 sqrt(A) alpha, for callers that have
  // them already. Defined with the other shelf designs.
  void SetupTrig(double cosW, double amplitude, double beta);
  // Setup with FastSin, FastCos and FastSqrt: beta comes out a few per cent large. Defined with the other
  // shelf designs.
  void SetupFast(double frequency, double gainDb, double slope);
};

} // namespace DspOld
