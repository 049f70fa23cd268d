#pragma once

#include <bit>
#include <cstdint>

namespace DspOld
{

// Cheap stand-ins for sine, cosine and square root, for designs that are redone often enough that the
// library functions would show. None calls a library function.

namespace FastMathDetail
{

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kThreeHalfPi = 4.71238898038469;

// Brings an angle into [-pi, pi] with one period added or taken away: enough for |w| up to 3 pi.
inline double WrapOnce(double w)
{
  if (!(w >= -kPi))
    return w + kTwoPi;
  if (w > kPi)
    return w + -kTwoPi;
  return w;
}

// Sine of v in [-pi, pi]: the parabola through the sine's zeros and peaks, then one refinement step that
// pulls it towards the sine. The largest error is about 1.1e-3.
inline double RefinedParabola(double v)
{
  const double p = v >= 0.0 ? v * v * -0.405284735 + 1.27323954 * v : (0.405284735 * v + 1.27323954) * v;
  const double magnitude = p < 0.0 ? -p : p;
  return (magnitude * p - p) * 0.225 + p;
}

} // namespace FastMathDetail

// Sine of w radians, for |w| up to about 3 pi.
inline double FastSin(double w)
{
  return FastMathDetail::RefinedParabola(FastMathDetail::WrapOnce(w));
}

// Cosine of w radians, for |w| up to about 3 pi: the sine a quarter period on.
inline double FastCos(double w)
{
  const double wrapped = FastMathDetail::WrapOnce(w);
  double v = wrapped + FastMathDetail::kHalfPi;
  if (v > FastMathDetail::kPi)
    v = wrapped + -FastMathDetail::kThreeHalfPi;
  return FastMathDetail::RefinedParabola(v);
}

// Square root of a positive, finite x: halving the bit pattern halves the exponent, and the constant puts
// the bias back. The result is never below the root and at most about 6.1 % above it; powers of four
// come out exact.
inline double FastSqrt(double x)
{
  return std::bit_cast<double>((std::bit_cast<uint64_t>(x) >> 1) + 0x1FF8000000000000ull);
}

} // namespace DspOld
