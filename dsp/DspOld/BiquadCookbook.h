#pragma once

#include "dsp/DspOld/Biquad.h"

namespace DspOld
{

// The single-stage filters of the audio EQ cookbook. Every design has three ways in:
//   SetupTrig(sinW, cosW, q): from the sine and cosine of the centre or corner frequency w0, for callers
//     that already have them;
//   Setup(frequency, q): frequency as a fraction of the sample rate, sine and cosine from the math library;
//   SetupFast(frequency, q): the same with FastSin and FastCos, for 0 < frequency < 0.5.
// Each writes the current coefficients of the one stage and leaves the two-channel path's previous set
// alone. Nothing is checked: q = 0 gives non-finite coefficients.

// Low-pass: unity at 0 Hz, silent at the Nyquist frequency, gain q at the corner.
class BiquadLp : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

// High-pass: silent at 0 Hz, unity at the Nyquist frequency, gain q at the corner.
class BiquadHp : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

// Band-pass with constant skirts: its peak gain at the centre is q.
class BiquadBpSkirt : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

// Band-pass with unity gain at the centre.
class BiquadBpPeak : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

// Band-stop (notch): silent at the centre, unity at 0 Hz and at the Nyquist frequency.
class BiquadBs : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

// All-pass: unity gain everywhere, phase turning through -pi at the centre.
class BiquadAp : public Biquad
{
public:
  void SetupTrig(double sinW, double cosW, double q);
  void Setup(double frequency, double q);
  void SetupFast(double frequency, double q);
};

} // namespace DspOld
