#include "dsp/DspOld/AnalogPrototypes.h"

#include "dsp/DspOld/RootFinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DspOld
{

namespace
{

constexpr double kPi = std::numbers::pi;
// ln 10 / 10: exp(x * kDecibelPower) = 10^(x / 10).
constexpr double kDecibelPower = 0.2302585092994046;
constexpr double kLn2 = 0.6931471805599453;
// The largest Bessel polynomial the design solves.
constexpr int kBesselMaxOrder = 100;

// Sets both counts for the order and returns how many entries to write: none for an order below 1, and
// none, with empty lists, for an order the storage cannot hold.
int BeginLayout(PoleZeroLayout& layout, int order)
{
  const int n = std::max(0, order);
  if (!layout.poles.CanHold(n) || !layout.zeros.CanHold(n))
  {
    layout.poles.count = 0;
    layout.zeros.count = 0;
    return 0;
  }
  layout.poles.count = n;
  layout.zeros.count = n;
  return n;
}

bool IsFinite(Complex c)
{
  return std::isfinite(c.real()) && std::isfinite(c.imag());
}

// Sets the gain point and drops every root when one of them is not finite: such a layout would build a
// cascade of non-finite coefficients, which would poison every sample it runs.
void FinishLayout(PoleZeroLayout& layout, double normalW, double normalGain)
{
  layout.normalW = normalW;
  layout.normalGain = normalGain;
  bool finite = true;
  for (int i = 0; i < layout.poles.count; ++i)
    finite = finite && IsFinite(layout.poles.entries[i]);
  for (int i = 0; i < layout.zeros.count; ++i)
    finite = finite && (IsFinite(layout.zeros.entries[i]) || IsInfiniteRoot(layout.zeros.entries[i]));
  if (!finite)
  {
    layout.poles.count = 0;
    layout.zeros.count = 0;
  }
}

bool IsOdd(int order)
{
  return (order & 1) != 0;
}

double DbToGain(double db)
{
  return std::pow(10.0, 0.05 * db);
}

// k (k - 1) ... 1 as a running product of doubles.
double Factorial(int k)
{
  double product = 1.0;
  for (int j = k; j >= 1; --j)
    product *= static_cast<double>(j);
  return product;
}

// The roots of the reverse Bessel polynomial of order n, in the order the root finder stores them. False
// when the search fails, or when a root leaves the left half plane: the polynomial's coefficients span so
// many decades that from about order 69 on rounding puts roots there, and the filter would be unstable.
bool SolveReverseBessel(int n, ComplexList& roots)
{
  RootFinderSpace<kBesselMaxOrder> finder;
  Complex* coefficients = finder.GetCoefficients();
  for (int i = 0; i <= n; ++i)
    coefficients[i] = Factorial(2 * n - i) / (std::ldexp(1.0, n - i) * Factorial(i) * Factorial(n - i));
  if (!finder.Solve(n, roots, false, false))
    return false;
  for (int k = 0; k < n; ++k)
    if (!(roots.entries[k].real() < 0.0))
      return false;
  return true;
}

} // namespace

void ButterworthLowPass::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  // tan(pi/4) rounds to one unit in the last place below 1; the poles keep that radius.
  const double radius = std::tan(kPi / 4.0);
  for (int k = 0; k < n; ++k)
  {
    const double theta = kPi / 2.0 + (2 * k + 1) * kPi / (2 * n);
    poles.entries[k] = radius * Complex(std::cos(theta), std::sin(theta));
    zeros.entries[k] = InfiniteRoot();
  }
  FinishLayout(*this, 0.0, 1.0);
}

void ButterworthLowShelf::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  if (n > 0)
  {
    const double b = std::pow(DbToGain(params.gainDb), 1.0 / (2 * n));
    for (int k = 0; k < n; ++k)
    {
      const double theta = kPi / 2.0 - (2 * k + 1) * (kPi / 2.0) / n;
      const Complex direction(std::cos(theta), std::sin(theta));
      poles.entries[k] = -(1.0 / b) * direction;
      zeros.entries[k] = -b * direction;
    }
  }
  FinishLayout(*this, kPi, 1.0);
}

void ChebyshevILowPass::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  const double eps = std::sqrt(std::exp(params.rippleDb * kDecibelPower) - 1.0);
  // Without ripple there is no Chebyshev filter: the ellipse of poles lies at infinity.
  if (!(eps > 0.0))
    BeginLayout(*this, 0);
  else if (n > 0)
  {
    const double v = std::log(std::sqrt(1.0 / (eps * eps) + 1.0) + 1.0 / eps) / n;
    for (int k = 0; k < n; ++k)
    {
      const double phi = (2 * k + 1 - n) * kPi / (2 * n);
      poles.entries[k] = {-std::sinh(v) * std::cos(phi), std::cosh(v) * std::sin(phi)};
      zeros.entries[k] = InfiniteRoot();
    }
  }
  FinishLayout(*this, 0.0, IsOdd(params.order) ? 1.0 : DbToGain(-params.rippleDb));
}

void ChebyshevILowShelf::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  if (n > 0)
  {
    // The ripple cannot exceed the shelf's own size.
    double r = std::min(std::abs(params.gainDb), params.rippleDb);
    if (params.gainDb > 0.0)
      r = -r;
    const double d = DbToGain(-params.gainDb);
    const double g = DbToGain(-(params.gainDb + r));
    const double eps = g != 1.0 ? std::sqrt((d * d - g * g) / (g * g - 1.0)) : d - 1.0;
    const double h = std::sqrt(1.0 / (eps * eps) + 1.0);
    const double alpha = std::log(h + 1.0 / eps) / n;
    const double beta = std::log(d / eps + g * h) / n;
    for (int k = 0; k < n; ++k)
    {
      const double theta = (2 * k + 1) * kPi / (2 * n);
      const double s = std::sin(theta);
      const double c = std::cos(theta);
      poles.entries[k] = {-std::sinh(beta) * s, std::cosh(beta) * c};
      zeros.entries[k] = {-std::sinh(alpha) * s, std::cosh(alpha) * c};
    }
  }
  FinishLayout(*this, kPi, 1.0);
}

void ChebyshevIILowPass::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  const double c = std::exp(params.stopDb * kDecibelPower);
  const double v = n > 0 ? std::log(std::sqrt(c - 1.0) + std::sqrt(c)) / n : 0.0;
  // Without stop-band depth the poles fall onto the imaginary axis: no filter.
  if (n > 0 && !(v > 0.0))
    BeginLayout(*this, 0);
  else
  {
    for (int k = 0; k < n; ++k)
    {
      const double phi = (2 * k + 1 - n) * kPi / (2 * n);
      const double re = -std::sinh(v) * std::cos(phi);
      const double im = std::cosh(v) * std::sin(phi);
      const double norm = re * re + im * im;
      poles.entries[k] = {re / norm, im / norm};
      // For an odd order the middle zero's cosine is that of pi/2: tiny, so the zero is huge but finite.
      zeros.entries[k] = {0.0, 1.0 / std::cos((4 * k + 3 - 2 * n) * kPi / (2 * n))};
    }
  }
  FinishLayout(*this, 0.0, 1.0);
}

void ChebyshevIILowShelf::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  const double t = params.gainDb + params.rippleDb;
  double r = std::min(std::abs(t), params.rippleDb);
  if (t > 0.0)
    r = -r;
  const double bigB = DbToGain(-t);
  const double d = DbToGain(r);
  const double eps = d != 1.0 ? std::sqrt((bigB * bigB - d * d) / (d * d - 1.0)) : bigB - 1.0;
  // A gain of -2 x rippleDb (0 dB without ripple among them) leaves no shelf: every pole and zero would
  // sit on the imaginary axis (the middle ones of an odd order near infinity), where the maps put them
  // on the unit circle, each pole on its zero. That is a wire.
  if (n > 0 && !(eps > 0.0))
    BeginLayout(*this, 0);
  else if (n > 0)
  {
    const double f = std::sqrt(eps * eps + 1.0);
    const double alpha = std::log(f + eps) / n;
    const double beta = std::log(std::pow(bigB, -1.0 / n) * std::pow(d * f + eps, 1.0 / n));
    for (int k = 0; k < n; ++k)
    {
      const double theta = (2 * k + 1) * kPi / (2 * n);
      const double s = std::sin(theta);
      const double c = std::cos(theta);
      const double poleNorm =
          (c * std::cosh(beta)) * (c * std::cosh(beta)) + (s * std::sinh(beta)) * (s * std::sinh(beta));
      const double zeroNorm =
          (c * std::cosh(alpha)) * (c * std::cosh(alpha)) + (s * std::sinh(alpha)) * (s * std::sinh(alpha));
      poles.entries[k] = {s * std::sinh(beta) / poleNorm, -c * std::cosh(beta) / poleNorm};
      zeros.entries[k] = {s * std::sinh(alpha) / zeroNorm, -c * std::cosh(alpha) / zeroNorm};
    }
  }
  FinishLayout(*this, kPi, IsOdd(params.order) ? DbToGain(-params.rippleDb) : 1.0);
}

bool BesselLowPass::Design(const DesignParams& params)
{
  const int n = BeginLayout(*this, params.order);
  if (params.order > kBesselMaxOrder || n < params.order || !SolveReverseBessel(n, poles))
  {
    BeginLayout(*this, 0);
    FinishLayout(*this, 0.0, 1.0);
    return false;
  }
  zeros.count = n;
  // Scaled so that the response falls near 3 dB at the unit edge for high orders.
  const double scale = 1.0 / std::sqrt((2 * n - 1) * kLn2);
  for (int k = 0; k < n; ++k)
  {
    poles.entries[k] *= scale;
    zeros.entries[k] = InfiniteRoot();
  }
  FinishLayout(*this, 0.0, 1.0);
  return true;
}

} // namespace DspOld
