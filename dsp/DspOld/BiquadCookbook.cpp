/*
 * Computes the one stage of six cookbook filters: each SetupTrig builds the shared denominator
 * from sin w0, cos w0 and q and adds its own numerator through SetFirstStage; Setup and SetupFast
 * only supply the sine and cosine.
 */
#include "dsp/DspOld/BiquadCookbook.h"

#include "dsp/DspOld/DesignTrig.h"

namespace DspOld
{

namespace
{

// The denominator all six designs share: 1 + alpha - 2 cos(w0) z^-1 + (1 - alpha) z^-2, divided by
// a0 = 1 + alpha and stored the library's way, negated.
struct SharedPoles
{
  // Fields initialise in declaration order, each reading the ones before. At w0 = pi/2 and q =
  // 0.7071: alpha 0.7071, a0 1.7071, a1 0, a2 -0.1716.
  SharedPoles(double sinW, double cosW, double q)
      : alpha(sinW / (2.0 * q)), a0(1.0 + alpha), a1(2.0 * cosW / a0), a2((alpha - 1.0) / a0)
  {
  }

  double alpha;
  double a0;
  double a1;
  double a2;
};

} // namespace

void BiquadLp::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  const double b1 = (1.0 - cosW) / p.a0;
  // b1 = 2 b0 gives a double zero at Nyquist. At w0 = pi/2 and q = 0.7071: b0 0.2929, b1 0.5858;
  // the numerator sums to 1.1716, as does 1 - a1 - a2, so the gain at DC is unity.
  const double b0 = (1.0 - cosW) / (2.0 * p.a0);
  SetFirstStage(p.a1, p.a2, b0, b1, b0);
}

void BiquadHp::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  const double b1 = -(1.0 + cosW) / p.a0;
  // b1 = -2 b0 puts the double zero at DC.
  const double b0 = (1.0 + cosW) / (2.0 * p.a0);
  SetFirstStage(p.a1, p.a2, b0, b1, b0);
}

void BiquadBpSkirt::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  // sin w0 / 2 equals q alpha, so this numerator is q times the peak design's.
  const double b0 = sinW / (2.0 * p.a0);
  SetFirstStage(p.a1, p.a2, b0, 0.0, -b0);
}

void BiquadBpPeak::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  const double b0 = p.alpha / p.a0;
  SetFirstStage(p.a1, p.a2, b0, 0.0, -b0);
}

void BiquadBs::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  // Its zeros, from 1 - 2 cos w0 z^-1 + z^-2, lie on the unit circle at w0.
  const double b0 = 1.0 / p.a0;
  SetFirstStage(p.a1, p.a2, b0, -2.0 * cosW / p.a0, b0);
}

void BiquadAp::SetupTrig(double sinW, double cosW, double q)
{
  const SharedPoles p(sinW, cosW, q);
  // The numerator is the denominator reversed, 1 - alpha, -2 cos w0, 1 + alpha over a0, so the
  // gain is 1 everywhere.
  SetFirstStage(p.a1, p.a2, (1.0 - p.alpha) / p.a0, -2.0 * cosW / p.a0, (1.0 + p.alpha) * (1.0 / p.a0));
}

// The exact and fast ways in differ only in where the sine and cosine come from.

void BiquadLp::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadLp::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadHp::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadHp::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBpSkirt::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBpSkirt::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBpPeak::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBpPeak::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBs::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadBs::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadAp::Setup(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, q);
}

void BiquadAp::SetupFast(double frequency, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, q);
}

} // namespace DspOld
