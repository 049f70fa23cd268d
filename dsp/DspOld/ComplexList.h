#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

namespace DspOld
{

// A complex value: real part first, then imaginary part.
using Complex = std::complex<double>;

// The stand-in for a root at infinity: real part +inf, imaginary part exactly 0.
inline Complex InfiniteRoot()
{
  return {std::numeric_limits<double>::infinity(), 0.0};
}

inline bool IsInfiniteRoot(Complex c)
{
  return c.real() == std::numeric_limits<double>::infinity() && c.imag() == 0.0;
}

// The principal square root in polar form, sqrt|V| (cos(t/2) + j sin(t/2)) with t = atan2(Im V, Re V). The
// designs depend on its branch: a negative real value with a negative zero imaginary part lands on -j.
inline Complex PrincipalSqrt(Complex v)
{
  const double radius = std::sqrt(std::hypot(v.real(), v.imag()));
  const double halfAngle = std::atan2(v.imag(), v.real()) / 2.0;
  return {radius * std::cos(halfAngle), radius * std::sin(halfAngle)};
}

// A list of complex values in storage owned by its holder. The holder fixes the capacity; no operation of
// the library reads or writes an entry at or beyond it.
struct ComplexList
{
  Complex* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  // The entries that may be read: count, kept within 0 ... capacity.
  int Used() const { return std::clamp(count, 0, capacity); }
  bool CanHold(int wanted) const { return wanted <= capacity; }
};

} // namespace DspOld
