/*
 * Designs the analog prototype of an elliptic low-pass from order, passband ripple and rolloff.
 * Design finds the complete elliptic integrals with EllipticK and places the zeros from the sn
 * q-series. It then builds the characteristic polynomial from the numerator and denominator
 * polynomials, splits it into quadratics with BairstowFactor and turns each factor into poles. The
 * helpers share member arrays as scratch, so order matters: both polynomial builders reuse
 * rootList and prodPoly, and halfPoly and numSq are later overwritten by the characteristic
 * polynomial and by Bairstow.
 */
#include "dsp/DspOld/Elliptic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace DspOld
{

namespace
{

constexpr double kPi = std::numbers::pi;
constexpr double kTwoOverPi = 0.6366197723675814;
// Stand-in for the zero at infinity of an odd order: large, but finite for the bilinear maps.
constexpr double kFarZero = 1e30;
// 1 / (4 pi^2) and 0.05 / (4 pi^2): the poles come out of the factors in a variable scaled by these.
constexpr double kInvFourPiSquared = 0.025330295910584447;
constexpr double kTwentiethInvFourPiSquared = 0.0012665147955292224;
constexpr double kInvTwoPi = 0.15915494309189535;

constexpr int kLandenSteps = 49;
constexpr double kLandenTolerance = 1e-7;
constexpr double kSeriesTolerance = 1e-7;
// The q-series gives up after this many terms. The nomes of designs stay far enough below 1 to converge
// within a few hundred; one that comes within about 1e-4 of 1 would need more.
constexpr int kMaxSeriesTerms = 200000;
constexpr double kBairstowTolerance = 1e-6;

} // namespace

// a starts as arcsin k, and each step maps t = (1 - sin a) / (1 + sin a) to next = arccos t (for t
// in (0, 1]), multiplying product by 1 + cos(next). For k = 0, a and next stay 0, so product
// doubles and sum halves each step: after 49 steps product = 2^49, sum = pi / 2^49, and
// log(tan(pi/4 + sum/4)) ≈ sum/2 gives pi/2.
double EllipticK(double k)
{
  double a = std::atan(k / std::sqrt(1.0 - k * k));
  double phi = kPi / 2.0;
  double product = 1.0;
  double sum = 0.0;
  for (int step = 1;; ++step)
  {
    const double t = 2.0 / (1.0 + std::sin(a)) - 1.0;
    const double next = std::atan(std::sqrt(1.0 - t * t) / t);
    product *= 1.0 + std::cos(next);
    const double sinPsi = std::sin(phi) * std::sin(a);
    const double psi = std::atan(sinPsi / std::sqrt(1.0 - sinPsi * sinPsi));
    sum = psi + phi;
    if (step == kLandenSteps)
      break;
    phi = sum / 2.0;
    a = next;
    if (1.0 - kTwoOverPi * next < kLandenTolerance)
      break;
  }
  return product * std::log(std::tan(sum / 4.0 + kPi / 4.0));
}

// Sums the Fourier q-series of the Jacobi sn with nome q = exp(-pi K'/K), without its leading
// factor 2 pi / (K k); Design divides K / (2 pi) by the result, which gives 1 / (k sn(u)). A NaN
// from either exit reaches zeroFreq, and Design then returns false.
double EllipticLowPass::EllipticSnSeries(double u) const
{
  const double q = std::exp(-kPi * integralKPrime / integralK);
  // Only a nome below 1 makes the terms shrink.
  if (!(q >= 0.0 && q < 1.0))
    return std::numeric_limits<double>::quiet_NaN();
  double sum = 0.0;
  for (int mu = 0; mu < kMaxSeriesTerms; ++mu)
  {
    const double power = std::pow(q, mu + 0.5);
    sum += power * std::sin((2 * mu + 1) * u * kPi / (2.0 * integralK)) / (1.0 - std::pow(q, 2 * mu + 1));
    if (power < kSeriesTolerance)
      return sum;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// Multiplies out the factors (x + rootList[i]) for i = 1 ... count into prodPoly, lowest power
// first. For example, roots 1 and 2 give [1, 1], then [2, 3, 1], which is x^2 + 3x + 2.
void EllipticLowPass::ProductPolynomial(int count)
{
  if (count >= kArraySize)
    return;
  prodPoly[0] = rootList[1];
  prodPoly[1] = 1.0;
  for (int i = 2; i <= count; ++i)
  {
    const double r = rootList[i];
    prodPoly[i] = 1.0;
    for (int j = i - 1; j >= 1; --j)
      prodPoly[j] = r * prodPoly[j] + prodPoly[j - 1];
    prodPoly[0] = r * prodPoly[0];
  }
}

// Computes coefficient k of the square of halfPoly, scaled by 10^(totalOrder - k/2). Design passes
// only even k, so j steps over even indices only, and those are the only ones
// EllipticNumeratorPoly writes.
void EllipticLowPass::SquaredPolyTerm(int k)
{
  if (k < 0 || k >= kArraySize)
    return;
  double sum = 0.0;
  for (int j = std::max(0, k - evenOrder); j <= std::min(k, evenOrder); j += 2)
    sum += halfPoly[j] * halfPoly[k - j];
  numSq[k] = std::pow(10.0, static_cast<double>(totalOrder - k / 2)) * sum;
}

void EllipticLowPass::EllipticNumeratorPoly()
{
  // An odd order gets a leading root of 1, and each wRoot is listed twice; only epsilon times the
  // even coefficients are kept, then squared into numSq.
  if (oddOrder != 0)
    rootList[1] = 1.0;
  for (int i = oddOrder + 1; i <= oddOrder + halfOrder; ++i)
  {
    rootList[i] = wRoot[i - oddOrder];
    rootList[i + halfOrder] = wRoot[i - oddOrder];
  }
  ProductPolynomial(totalOrder);
  for (int j = 0; j <= evenOrder; j += 2)
    halfPoly[j] = epsilon * prodPoly[j];
  for (int k = 0; k <= 2 * evenOrder; k += 2)
    SquaredPolyTerm(k);
}

void EllipticLowPass::EllipticDenominatorPoly()
{
  // Each root here is -10 w^2, listed twice, with -10 first for an odd order; the coefficients go
  // to the even indices of denPoly, negated for an odd order.
  if (oddOrder != 0)
    rootList[1] = -10.0;
  for (int i = 1; i <= halfOrder; ++i)
  {
    rootList[oddOrder + i] = -10.0 * wRoot[i] * wRoot[i];
    rootList[oddOrder + i + halfOrder] = rootList[oddOrder + i];
  }
  ProductPolynomial(totalOrder);
  const double sign = oddOrder != 0 ? -1.0 : 1.0;
  for (int j = 0; j <= totalOrder; ++j)
    denPoly[2 * j] = sign * prodPoly[j];
}

// Splits halfPoly (highest power first, made monic here) into factors x^2 + p x + q, each found by
// iterating from p = q = 0 and divided out in place. The real root -halfPoly[1] of an odd degree
// is returned; an even degree, and any failure, returns 0, and factorsConverged tells the two
// apart.
double EllipticLowPass::BairstowFactor(int degree)
{
  factorsConverged = false;
  if (degree < 0 || degree >= kArraySize)
    return 0.0;
  for (int k = 1; k <= degree; ++k)
    halfPoly[k] /= halfPoly[0];
  halfPoly[0] = 1.0;
  prodPoly[0] = 1.0;
  // These are the leading 1 of both division chains, read as index k - 2 when k = 2.
  numSq[0] = 1.0;

  int t = degree;
  int j = 0;
  while (t >= 3)
  {
    double p = 0.0;
    double q = 0.0;
    bool settled = false;
    for (int step = 0; step < kMaxBairstowSteps && !settled; ++step)
    {
      // prodPoly: the quotient by x^2 + p x + q and its remainder; numSq: the same once more, for the
      // partial derivatives.
      prodPoly[1] = halfPoly[1] - p;
      numSq[1] = prodPoly[1] - p;
      for (int k = 2; k <= t; ++k)
        prodPoly[k] = halfPoly[k] - p * prodPoly[k - 1] - q * prodPoly[k - 2];
      for (int k = 2; k <= t - 1; ++k)
        numSq[k] = prodPoly[k] - p * numSq[k - 1] - q * numSq[k - 2];
      double det = (prodPoly[t - 1] - numSq[t - 1]) * numSq[t - 3] + numSq[t - 2] * numSq[t - 2];
      // A zero determinant would divide by zero, so 0.001 stands in for it and the iteration goes
      // on.
      if (det == 0.0)
        det = 0.001;
      const double dp = (numSq[t - 2] * prodPoly[t - 1] - prodPoly[t] * numSq[t - 3]) / det;
      const double dq =
          (numSq[t - 2] * prodPoly[t] - prodPoly[t - 1] * (numSq[t - 1] - prodPoly[t - 1])) / det;
      p += dp;
      q += dq;
      // Convergence tests dp + dq together, not each correction on its own.
      settled = std::abs(dp + dq) < kBairstowTolerance;
    }
    if (!settled)
      return 0.0;
    factorP[j] = p;
    factorQ[j] = q;
    halfPoly[1] -= p;
    // The quotient left is the linear x + halfPoly[1].
    if (t == 3)
    {
      factorsConverged = true;
      return -halfPoly[1];
    }
    // Synthetic division by the accepted quadratic turns halfPoly[1 ... t - 2] into the monic
    // quotient.
    for (int k = 2; k <= t - 2; ++k)
      halfPoly[k] = halfPoly[k] - p * halfPoly[k - 1] - q * halfPoly[k - 2];
    t -= 2;
    j += 1;
  }
  factorsConverged = true;
  if (t == 1)
    return -halfPoly[1];
  if (t == 2)
  {
    factorP[j] = halfPoly[1];
    factorQ[j] = halfPoly[2];
  }
  return 0.0;
}

bool EllipticLowPass::Design(const DesignParams& params)
{
  const int n = params.order;
  // 1 + rolloff > 1 rejects a rolloff so small that xi would round to exactly 1.
  const bool usable = n >= 1 && n <= kMaxOrder && poles.CanHold(n) && zeros.CanHold(n) &&
                      std::isfinite(params.rippleDb) && params.rippleDb > 0.0 &&
                      std::isfinite(params.rolloff) && params.rolloff > 0.0 && 1.0 + params.rolloff > 1.0;
  // The outputs are reset before any check, so every failing design leaves empty lists, normalW 0
  // and normalGain 1.
  normalW = 0.0;
  normalGain = 1.0;
  poles.count = 0;
  zeros.count = 0;
  if (!usable)
    return false;

  // e = 10^(rippleDb / 10), and epsilon = sqrt(e - 1): 1 dB gives e ≈ 1.259 and epsilon ≈ 0.509.
  const double e = std::pow(10.0, 0.1 * params.rippleDb);
  const double xi = 1.0 + params.rolloff;
  // The moduli are 1 / xi and sqrt(1 - 1 / xi^2); rolloff 1 gives 0.5 and about 0.866.
  integralKPrime = EllipticK(std::sqrt(1.0 - 1.0 / (xi * xi)));
  integralK = EllipticK(1.0 / xi);
  halfOrder = n / 2;
  oddOrder = n % 2;
  if (n > 1)
  {
    const int lambda = oddOrder == 0 ? 1 : 0;
    for (int i = 1; i <= halfOrder; ++i)
    {
      // An even order takes odd multiples of K / n (n = 4 gives K/4 and 3K/4); an odd order takes
      // even ones (n = 3 gives 2K/3).
      const double u = (2 * i - lambda) * integralK / n;
      zeroFreq[i] = integralK / (2.0 * kPi * EllipticSnSeries(u));
    }
    // This entry is read as the height of the last zero of an odd order.
    zeroFreq[halfOrder + 1] = kFarZero;
    for (int i = 1; i <= halfOrder; ++i)
    {
      const double z = zeroFreq[halfOrder + 1 - i];
      wRoot[i] = std::sqrt(1.0 - 1.0 / (z * z));
    }
  }
  else
    zeroFreq[halfOrder + 1] = kFarZero;

  epsilon = std::sqrt(e - 1.0);
  // totalOrder always equals n, and evenOrder drops its odd part.
  totalOrder = oddOrder + 2 * halfOrder;
  evenOrder = 2 * (totalOrder / 2);
  const int m = totalOrder;
  const int em = evenOrder;
  EllipticNumeratorPoly();
  EllipticDenominatorPoly();
  // SquaredPolyTerm writes only up to index 2 evenOrder, so for an odd order the top entry read
  // below is cleared here.
  if (em < m)
    numSq[2 * m] = 0.0;
  // The characteristic polynomial, highest power first.
  for (int j = 0; j <= m; ++j)
    halfPoly[m - j] = denPoly[2 * j] + numSq[2 * j];
  const double r = BairstowFactor(m);
  if (!factorsConverged)
    return false;

  const int pairs = em / 2;
  for (int j = 0; j < pairs; ++j)
  {
    const double p = factorP[j];
    const double q = factorQ[j];
    const double d = 1.0 + 0.1 * p + 0.01 * q;
    const double kappa = (kTwentiethInvFourPiSquared * p + kInvFourPiSquared) / d;
    const double l = std::pow(d, -0.25);
    const double mm = l * kInvTwoPi;
    const double s = std::sqrt(std::abs(2.0 - 2.0 * kappa / (mm * mm)));
    poleRe[j] = -0.5 * l * s;
    // Pair j and its mirror image in the real axis go to j and j + pairs, so the upper members
    // come first, then the lower ones, then the real pole at index em.
    poleRe[j + pairs] = poleRe[j];
    poleIm[j] = 0.5 * std::sqrt(std::abs(l * l * s * s - 4.0 * l * l));
    poleIm[j + pairs] = -poleIm[j];
  }
  if (r != 0.0)
  {
    // This equals -1 / sqrt(0.1 r - 1); an r at or below 10 gives a value that is not finite,
    // which the check below rejects.
    poleRe[em] = -2.0 * kPi * std::sqrt(kInvFourPiSquared / (0.1 * r - 1.0));
    poleIm[em] = 0.0;
  }
  // An odd order needs its real pole; without one the entry would hold a value from an earlier run.
  if (oddOrder != 0 && r == 0.0)
    return false;

  for (int i = 0; i < n; ++i)
  {
    poles.entries[i] = {poleRe[i], poleIm[i]};
    const double height = zeroFreq[1 + i / 2];
    // Zeros alternate +j height and -j height, pair by pair; an odd order ends with the far zero
    // at +j kFarZero.
    zeros.entries[i] = {0.0, i % 2 == 0 ? height : -height};
    if (!std::isfinite(poleRe[i]) || !std::isfinite(poleIm[i]) || !std::isfinite(height))
      return false;
  }
  poles.count = n;
  zeros.count = n;
  // Odd orders are scaled to 1 at normalW = 0, even ones to 10^(-rippleDb / 20); 1 dB gives about
  // 0.891.
  normalGain = (n & 1) != 0 ? 1.0 : std::pow(10.0, -0.05 * params.rippleDb);
  return true;
}

} // namespace DspOld
