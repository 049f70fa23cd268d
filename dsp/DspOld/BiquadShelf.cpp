/*
 * Computes the audio EQ cookbook low- and high-shelf coefficients. ShelfTerms turns frequency,
 * gainDb and slope into cos(w0), A and beta, either exactly or with the fast sine, cosine and
 * square root. Each SetupTrig then divides the cookbook terms by a0 and writes them into the
 * current set of the first stage, with the feedback terms negated as the stage form expects.
 */
#include "dsp/DspOld/BiquadShelf.h"

#include "dsp/DspOld/DesignTrig.h"
#include "dsp/DspOld/FastMath.h"

#include <cmath>

namespace DspOld
{

namespace
{

// What both shelves need from the user's terms: cos(w0), A and beta = 2 sqrt(A) alpha, where
// 2 alpha = sin(w0) sqrt((A + 1 / A) (1 / S - 1) + 2).
struct ShelfTerms
{
  double cs;
  double amplitude;
  double beta;

  static ShelfTerms Exact(double frequency, double gainDb, double slope)
  {
    // gainDb * 0.025 is gainDb / 40, so 6 dB gives A = 10^0.15 ≈ 1.41.
    const double a = std::pow(10.0, gainDb * 0.025);
    const DesignTrig t = DesignTrig::Exact(frequency);
    return {t.cs, a, std::sqrt(a) * t.sn * std::sqrt(SlopeTerm(a, slope))};
  }

  static ShelfTerms Fast(double frequency, double gainDb, double slope)
  {
    const double a = std::pow(10.0, gainDb * 0.025);
    const DesignTrig t = DesignTrig::Fast(frequency);
    return {t.cs, a, FastSqrt(a) * t.sn * FastSqrt(SlopeTerm(a, slope))};
  }

  // With slope 1 the term is 2 for any A, which makes beta = sqrt(2 A) sin(w0).
  static double SlopeTerm(double a, double slope) { return (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0; }
};

} // namespace

void BiquadLs::SetupTrig(double cosW, double amplitude, double beta)
{
  const double A = amplitude;
  const double cs = cosW;
  // With gainDb = 0, A = 1, and numerator and denominator reduce to the same polynomial over a0,
  // so the stage passes everything unchanged.
  const double a0 = (A + 1.0) + (A - 1.0) * cs + beta;
  const double a1 = 2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0;
  const double a2 = (beta - ((A - 1.0) * cs + (A + 1.0))) / a0;
  const double b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta) / a0;
  const double b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0;
  const double b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
  SetFirstStage(a1, a2, b0, b1, b2);
}

void BiquadLs::SetupFast(double frequency, double gainDb, double slope)
{
  const ShelfTerms t = ShelfTerms::Fast(frequency, gainDb, slope);
  SetupTrig(t.cs, t.amplitude, t.beta);
}

void BiquadHs::SetupTrig(double cosW, double amplitude, double beta)
{
  const double A = amplitude;
  const double cs = cosW;
  // Every (A - 1) term carries the opposite sign of its low-shelf counterpart, and that alone
  // moves the gain from 0 Hz to the Nyquist frequency.
  const double a0 = (A + 1.0) - (A - 1.0) * cs + beta;
  const double a1 = -2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
  const double a2 = (beta - (A + 1.0) + (A - 1.0) * cs) / a0;
  const double b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta) / a0;
  const double b1 = -2.0 * A * ((A + 1.0) * cs + (A - 1.0)) / a0;
  const double b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta) / a0;
  SetFirstStage(a1, a2, b0, b1, b2);
}

void BiquadHs::Setup(double frequency, double gainDb, double slope)
{
  const ShelfTerms t = ShelfTerms::Exact(frequency, gainDb, slope);
  SetupTrig(t.cs, t.amplitude, t.beta);
}

void BiquadHs::SetupFast(double frequency, double gainDb, double slope)
{
  const ShelfTerms t = ShelfTerms::Fast(frequency, gainDb, slope);
  SetupTrig(t.cs, t.amplitude, t.beta);
}

} // namespace DspOld
