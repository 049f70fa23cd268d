#pragma once

#include "dsp/DspOld/Biquad.h"

namespace DspOld
{

// Peaking filter after the audio EQ cookbook: gainDb at the centre w0, unity at 0 Hz and at the Nyquist
// frequency. The width is given either as q or as a bandwidth in octaves; the two describe the same filter
// when 1 / q = 2 sinh(ln 2 / 2 bandwidth w0 / sin w0). frequency is a fraction of the sample rate; the
// fast ways in take sine and cosine from FastSin and FastCos. q = 0 gives non-finite coefficients.
class BiquadPk : public Biquad
{
public:
  // From cos(w0), alpha and the amplitude A = 10^(gainDb / 40); the sine is not needed once alpha is known.
  void SetupTrig(double sinW, double cosW, double alpha, double amplitude);
  void SetupBandwidth(double frequency, double gainDb, double bandwidth);
  void Setup(double frequency, double gainDb, double q);
  void SetupBandwidthFast(double frequency, double gainDb, double bandwidth);
  void SetupFast(double frequency, double gainDb, double q);
};

} // namespace DspOld
