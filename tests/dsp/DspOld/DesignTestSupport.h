#pragma once

#include "dsp/DspOld/Cascade.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DspOldTest
{

using Complex = std::complex<double>;

// How far FastSin and FastCos may be from the sine and cosine of w (checked in the fast-math test): never
// more than 1.1e-3, and less near the sine's zeros and the cosine's peaks, where the approximations follow
// the curve closely. Only the parabola's cut constants leave up to 2e-8 even there.
inline double FastSinError(double w)
{
  return std::min(1.1e-3, 0.0135 * std::abs(std::sin(w)) + 2e-8);
}

inline double FastCosError(double w)
{
  return std::min(1.1e-3, 0.0075 * (1.0 - std::abs(std::cos(w))) + 2e-8);
}

// FastSqrt is never below the root and at most 1.5 / sqrt(2) times it; a shelf's beta takes two of them.
inline const double kFastSqrtRatio = 1.5 / std::numbers::sqrt2;

inline Coefficients CurrentOf(const DspOld::Cascade& cascade)
{
  return CurrentSet(cascade.GetStages()[0]);
}

// Brings a design in the cookbook's published form, b0 + b1 z^-1 + b2 z^-2 over a0 + a1 z^-1 + a2 z^-2,
// to the library's convention.
inline Coefficients FromPublishedForm(double b0, double b1, double b2, double a0, double a1, double a2)
{
  return {-a1 / a0, -a2 / a0, b0 / a0, b1 / a0, b2 / a0};
}

// The response of a design that the bilinear transform made from an analog prototype, with the
// prototype's unit frequency mapped onto w0: the prototype at s = j tan(w / 2) / tan(w0 / 2).
template <typename Prototype> Complex ThroughBilinear(const Prototype& prototype, double w, double w0)
{
  return prototype(Complex(0.0, std::tan(w / 2.0) / std::tan(w0 / 2.0)));
}

// How far |H(e^jw)| of a design for w0 may move when its sine and cosine are off by up to FastSinError and
// FastCosError and its beta (shelves only) is up to betaRatio too large. closedForm(sn, cs, betaScale)
// gives the design's coefficients; the deviation is taken over a 5 x 5 x 5 grid of that box. Over so small
// a box the magnitude is close to linear, so its largest change lies at or near a corner; the 25 % on top
// covers the curvature between grid points.
template <typename ClosedForm>
double FastDesignTolerance(const ClosedForm& closedForm, double w0, double betaRatio, double w)
{
  const double sn = std::sin(w0);
  const double cs = std::cos(w0);
  const double centre = std::abs(SectionResponse(closedForm(sn, cs, 1.0), w));
  const double steps[] = {-1.0, -0.5, 0.0, 0.5, 1.0};
  double worst = 0.0;
  for (const double ds : steps)
    for (const double dc : steps)
      for (const double db : steps)
      {
        const double betaScale = 1.0 + (betaRatio - 1.0) * (db + 1.0) / 2.0;
        const Coefficients c = closedForm(sn + ds * FastSinError(w0), cs + dc * FastCosError(w0), betaScale);
        worst = std::max(worst, std::abs(std::abs(SectionResponse(c, w)) - centre));
      }
  return 1.25 * worst + 1e-9;
}

} // namespace DspOldTest
