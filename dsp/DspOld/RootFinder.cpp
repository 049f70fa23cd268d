/*
 * Implements the root finder. Solve copies the coefficients into the working array. It then finds
 * one root of the shrinking polynomial at a time with Laguerre from 0 and divides that root out by
 * synthetic division. Optionally it polishes each root against the undivided polynomial, then
 * insertion-sorts the roots by real part. Laguerre gets the value and derivatives by Horner's
 * scheme. It stops when the value lies within its rounding bound or when a step no longer moves x.
 * Evaluate sums the powers in polar form.
 */
#include "dsp/DspOld/RootFinder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace DspOld
{

namespace
{

constexpr double kEps = 2.220446049250313e-16;
// The fractional step taken at every tenth iteration, indexed by iteration / 10.
constexpr double kFractions[] = {0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
// One entry for each multiple of ten up to kMaxIterations, plus the unused slot 0. At it = 80 the
// index is 8, the last entry.
static_assert(std::size(kFractions) == RootFinder::kMaxIterations / 10 + 1);

// Below this share of the real part, an imaginary part is taken as the rounding of a real root.
constexpr double kRealRootShare = 2e-14;

const Complex kNoRoot{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};

} // namespace

bool RootFinder::Laguerre(int degree, const Complex* a, Complex& x, int& iterations) const
{
  if (degree < 0)
  {
    iterations = 0;
    return false;
  }
  const double m = static_cast<double>(degree);
  for (int it = 1; it <= kMaxIterations; ++it)
  {
    // The value b, first derivative d and half the second derivative f in one pass, with a bound err on
    // the rounding of b.
    Complex b = a[degree];
    double err = std::abs(b);
    Complex d = 0.0;
    Complex f = 0.0;
    const double abx = std::abs(x);
    for (int k = degree - 1; k >= 0; --k)
    {
      f = x * f + d;
      d = x * d + b;
      b = x * b + a[k];
      err = std::abs(b) + abx * err;
    }
    // x is as close to a root as the arithmetic can tell: |b| lies within the accumulated rounding
    // bound scaled by machine epsilon.
    if (std::abs(b) <= err * kEps)
    {
      iterations = it;
      return true;
    }

    const Complex g = d / b;
    const Complex g2 = g * g;
    const Complex h = g2 - 2.0 * f / b;
    // Laguerre's denominator is g ± sq. Keeping the sign with the larger magnitude (below) gives
    // the smaller, more stable step.
    const Complex sq = PrincipalSqrt((m - 1.0) * (m * h - g2));
    Complex gp = g + sq;
    const Complex gm = g - sq;
    const double abp = std::abs(gp);
    const double abm = std::abs(gm);
    if (abp < abm)
      gp = gm;
    // When both denominators are zero, x takes a step of length 1 + |x| in a direction that turns
    // with the iteration count, which moves it off the stationary point.
    const Complex dx = std::max(abp, abm) > 0.0 ? m / gp
                                                : (1.0 + abx) * Complex(std::cos(static_cast<double>(it)),
                                                                        std::sin(static_cast<double>(it)));
    const Complex x1 = x - dx;
    if (x1 == x)
    {
      iterations = it;
      return true;
    }
    if (it % 10 != 0)
      x = x1;
    else
      x = x - kFractions[it / 10] * dx;
  }
  iterations = kMaxIterations;
  return false;
}

bool RootFinder::Solve(int degree, ComplexList& roots, bool polish, bool sort)
{
  if (degree < 0 || degree > maxDegree || !roots.CanHold(degree))
  {
    roots.count = 0;
    return false;
  }
  for (int i = 0; i <= degree; ++i)
    work[i] = coefficients[i];
  roots.count = degree;
  if (degree == 0)
    return true;

  for (int j = degree; j >= 1; --j)
  {
    Complex x = 0.0;
    int iterations = 0;
    if (!Laguerre(j, work, x, iterations))
    {
      for (int k = 0; k < j; ++k)
        roots.entries[k] = kNoRoot;
      return false;
    }
    // A root such as 1 + 1e-15i counts as real and becomes exactly 1.
    if (std::abs(x.imag()) <= kRealRootShare * std::abs(x.real()))
      x.imag(0.0);
    // A root of the degree-j quotient goes to slot j - 1, so the first root found lands last.
    roots.entries[j - 1] = x;
    // Synthetic division by (t - x): work[0 ... j - 1] becomes the quotient.
    Complex b = work[j];
    for (int i = j - 1; i >= 0; --i)
    {
      const Complex t = work[i];
      work[i] = b;
      b = t + x * b;
    }
  }

  bool converged = true;
  if (polish)
  {
    for (int k = 0; k < degree; ++k)
    {
      Complex x = roots.entries[k];
      int iterations = 0;
      if (Laguerre(degree, coefficients, x, iterations))
        roots.entries[k] = x;
      else
        converged = false;
    }
  }

  if (sort)
  {
    for (int j = 1; j < degree; ++j)
    {
      const Complex x = roots.entries[j];
      int i = j - 1;
      // The strict comparison leaves equal real parts in their found order.
      while (i >= 0 && roots.entries[i].real() > x.real())
      {
        roots.entries[i + 1] = roots.entries[i];
        --i;
      }
      roots.entries[i + 1] = x;
    }
  }
  return converged;
}

Complex RootFinder::Evaluate(int degree, Complex z) const
{
  if (maxDegree < 0)
    return kNoRoot;
  // z = 0 is handled before the logarithm, whose argument would be zero there.
  if (z.real() == 0.0 && z.imag() == 0.0)
    return coefficients[0];
  if (degree < 0)
    return 0.0;
  if (degree > maxDegree)
    return kNoRoot;
  const double logRadius = std::log(std::abs(z));
  const double angle = std::atan2(z.imag(), z.real());
  Complex sum = 0.0;
  for (int i = 0; i <= degree; ++i)
  {
    const double power = static_cast<double>(i);
    sum += coefficients[i] * std::exp(power * logRadius) *
           Complex(std::cos(power * angle), std::sin(power * angle));
  }
  return sum;
}

} // namespace DspOld
