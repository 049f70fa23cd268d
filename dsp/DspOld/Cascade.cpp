/*
 * Writes and evaluates the current coefficient set of the stages. The setters touch only a1 ... b2
 * and never the previous set that the glide reads. Response evaluates the product of the stages in
 * use.
 */
#include "dsp/DspOld/Cascade.h"

#include <cmath>

namespace DspOld
{

void Cascade::SetFirstStage(double a1, double a2, double b0, double b1, double b2)
{
  // Only stage 0 is written, and the other stages keep what they hold.
  CascadeStage& stage = stages[0];
  stage.a1 = a1;
  stage.a2 = a2;
  stage.b0 = b0;
  stage.b1 = b1;
  stage.b2 = b2;
}

void Cascade::SetPassThrough()
{
  for (int k = 0; k < numStages; ++k)
  {
    CascadeStage& stage = stages[k];
    stage.a1 = 0.0;
    stage.a2 = 0.0;
    stage.b0 = 1.0;
    stage.b1 = 0.0;
    stage.b2 = 0.0;
  }
}

// Scaling stage 0's numerator alone scales the whole product of stages.
void Cascade::ScaleGain(double factor)
{
  CascadeStage& stage = stages[0];
  stage.b0 *= factor;
  stage.b1 *= factor;
  stage.b2 *= factor;
}

std::complex<double> Cascade::Response(double w) const
{
  // Numerators and denominators are multiplied up separately: one complex division instead of one per stage.
  const std::complex<double> z1 = std::polar(1.0, -w);
  // z1 = e^{-jw} and z2 = e^{-2jw}, so a wire stage contributes 1 / 1 at every w.
  const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
  std::complex<double> numerator = 1.0;
  std::complex<double> denominator = 1.0;
  for (int k = 0; k < numStages; ++k)
  {
    const CascadeStage& s = stages[k];
    numerator *= s.b0 + s.b1 * z1 + s.b2 * z2;
    denominator *= 1.0 - s.a1 * z1 - s.a2 * z2;
  }
  return numerator / denominator;
}

} // namespace DspOld
