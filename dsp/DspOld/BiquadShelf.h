#pragma once

#include "dsp/DspOld/Biquad.h"
#include "dsp/DspOld/BiquadLs.h"

namespace DspOld
{

// High shelf after the audio EQ cookbook: unity at 0 Hz, gainDb at the Nyquist frequency and half of it
// (in dB) at the corner. The ways in mirror the low shelf's (BiquadLs):
//   SetupTrig(cosW, amplitude, beta): from cos(w0), A = 10^(gainDb / 40) and beta = 2 sqrt(A) alpha;
//   Setup(frequency, gainDb, slope): frequency as a fraction of the sample rate, shelf slope S (1 is the
//     steepest without overshoot);
//   SetupFast(frequency, gainDb, slope): the same with FastSin, FastCos and FastSqrt.
// Nothing is checked: a slope of 0, or one that makes the square root's argument negative, gives NaN in
// Setup; SetupFast then gives finite coefficients that mean nothing.
class BiquadHs : public Biquad
{
public:
  void SetupTrig(double cosW, double amplitude, double beta);
  void Setup(double frequency, double gainDb, double slope);
  void SetupFast(double frequency, double gainDb, double slope);
};

} // namespace DspOld
