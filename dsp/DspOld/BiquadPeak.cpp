#include "dsp/DspOld/BiquadPeak.h"

#include "dsp/DspOld/DesignTrig.h"

#include <cmath>

namespace DspOld
{

namespace
{

// pi ln 2: turns frequency times octaves into the argument of the bandwidth's sinh.
constexpr double kPiLn2 = 2.177586090303602;

double Amplitude(double gainDb)
{
  return std::pow(10.0, gainDb * 0.025);
}

double AlphaFromQ(double sn, double q)
{
  return sn / (2.0 * q);
}

double AlphaFromBandwidth(double sn, double frequency, double bandwidth)
{
  // At 0 Hz the quotient is 0 / 0. Its limit, and what the q form gives there, is alpha = 0: the filter
  // becomes a wire instead of a stage full of NaN.
  if (sn == 0.0)
    return 0.0;
  return sn * std::sinh(kPiLn2 * frequency * bandwidth / sn);
}

} // namespace

void BiquadPk::SetupTrig(double /*sinW*/, double cosW, double alpha, double amplitude)
{
  const double A = amplitude;
  const double a0 = 1.0 + alpha / A;
  const double a1 = 2.0 * cosW / a0;
  const double a2 = (alpha / A - 1.0) / a0;
  const double b0 = (1.0 + alpha * A) / a0;
  const double b1 = -2.0 * cosW / a0;
  const double b2 = (1.0 - alpha * A) / a0;
  SetFirstStage(a1, a2, b0, b1, b2);
}

void BiquadPk::SetupBandwidth(double frequency, double gainDb, double bandwidth)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, AlphaFromBandwidth(t.sn, frequency, bandwidth), Amplitude(gainDb));
}

void BiquadPk::Setup(double frequency, double gainDb, double q)
{
  const DesignTrig t = DesignTrig::Exact(frequency);
  SetupTrig(t.sn, t.cs, AlphaFromQ(t.sn, q), Amplitude(gainDb));
}

void BiquadPk::SetupBandwidthFast(double frequency, double gainDb, double bandwidth)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, AlphaFromBandwidth(t.sn, frequency, bandwidth), Amplitude(gainDb));
}

void BiquadPk::SetupFast(double frequency, double gainDb, double q)
{
  const DesignTrig t = DesignTrig::Fast(frequency);
  SetupTrig(t.sn, t.cs, AlphaFromQ(t.sn, q), Amplitude(gainDb));
}

} // namespace DspOld
