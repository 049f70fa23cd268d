#pragma once

#include "dsp/DspOld/PoleZeroLayout.h"

#include <array>
#include <cstdint>

namespace DspOld
{

// The complete elliptic integral of the first kind K(k) for a modulus 0 < k < 1, by the ascending Landen
// transformation.
double EllipticK(double k);

// The analog elliptic (Cauer) low pass: the pass band ripples by rippleDb up to 1 rad/s, the stop band
// begins at (1 + rolloff) rad/s. The zeros lie on the imaginary axis, from the Jacobi sn function's
// q-series; the poles come from the characteristic polynomial, split into quadratic factors by Bairstow's
// method (with one real root for an odd order).
//
// The working arrays are indexed as the design's formulas count, several from 1; they keep their values
// until the next run. Every array holds kArraySize doubles, enough for orders 1 ... kMaxOrder.
class EllipticLowPass : public virtual PoleZeroLayout
{
public:
  static constexpr int kArraySize = 100;
  static constexpr int kMaxOrder = 49;
  // Bairstow's iteration for one quadratic factor gives up after this many steps. Designs within the order
  // range converge in far fewer; parameters that are not numbers never would.
  static constexpr int kMaxBairstowSteps = 500;

  // Fills the working fields and the layout from order, rippleDb and rolloff. Returns false, leaving a
  // layout without roots, for an order outside 1 ... kMaxOrder, a ripple or rolloff that is not a finite
  // positive number, a rolloff so small that the stop edge 1 + rolloff rounds to the pass edge, a zero
  // series that does not converge, or a factorisation that does not converge.
  bool Design(const DesignParams& params);

  // The q-series sum S(u) = sum over m of q^(m + 1/2) sin((2m + 1) u pi / 2K) / (1 - q^(2m + 1)), with
  // q = exp(-pi K' / K) from integralK and integralKPrime; NaN when q is not below 1, or so close to it
  // that the terms do not fall below 1e-7 within a bounded number of them.
  double EllipticSnSeries(double u) const;
  // rootList, prodPoly, the even entries of halfPoly and numSq for the numerator.
  void EllipticNumeratorPoly();
  // rootList, prodPoly and denPoly for the denominator.
  void EllipticDenominatorPoly();
  // Splits halfPoly (degree, leading coefficient first) into the quadratic factors x^2 + p x + q of
  // factorP and factorQ, deflating it in place; returns the root of the linear factor left for an odd
  // degree, else 0. factorsConverged tells whether every factor converged within kMaxBairstowSteps; the
  // split stops at the first that did not.
  double BairstowFactor(int degree);
  // prodPoly = product of (x + rootList[k]) for k = 1 ... count, lowest power first.
  void ProductPolynomial(int count);
  // numSq[k] = 10^(totalOrder - k/2) x sum of halfPoly[j] halfPoly[k - j] over the even j in range.
  void SquaredPolyTerm(int k);

  using Array = std::array<double, kArraySize>;

  double integralK = 0.0;
  double integralKPrime = 0.0;
  Array zeroFreq{};
  Array numSq{};
  Array prodPoly{};
  Array halfPoly{};
  Array denPoly{};
  Array factorQ{};
  Array wRoot{};
  Array rootList{};
  Array factorP{};
  Array poleRe{};
  Array poleIm{};
  double epsilon = 0.0;
  int32_t oddOrder = 0;
  int32_t totalOrder = 0;
  int32_t halfOrder = 0;
  int32_t evenOrder = 0;
  bool factorsConverged = false;
};

} // namespace DspOld
