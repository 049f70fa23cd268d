#pragma once

// Frozen copy of engine/FastExpLog.h as the benchmarks' baseline (see bench/README.md): never edited.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace baseline
{

// The natural exponential and logarithm for the compressor's per-sample chain, inline and without the
// library's call, error-number and special-case work. Both are table-driven: one table lookup and a short
// polynomial, within a few units in the last place of the library's results (the tests hold them to it over
// the whole range). Arguments outside the ranges the chain produces (exp beyond [-708, 709], log of
// anything but a positive normal finite number, NaN included) go to the library itself, so every edge
// behaves exactly as std::exp and std::log do.
namespace FastExpLog
{
struct Tables
{
  static constexpr int kExpBits = 6; // 2^(j / 64) for j = 0 ... 63
  static constexpr int kLogBits = 7; // 128 intervals of the mantissa
  double expScale[1 << kExpBits];
  double logInverse[1 << kLogBits]; // 1 / centre of each interval, rounded
  double logOfCentre[1 << kLogBits]; // -ln(logInverse), so that ln m = logOfCentre + ln(m x logInverse)
};

// Built once, on first use (any thread); nothing after that allocates or locks.
const Tables& GetTables() noexcept;

namespace detail
{
inline std::uint64_t Bits(double x) noexcept
{
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
inline double FromBits(std::uint64_t b) noexcept
{
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
// ln 2 / 64 split so that k x kLn2By64High is exact for every |k| the range gives (below 2^17).
inline constexpr double kLn2By64High = 0x1.62e42fefa0000p-7;
inline constexpr double kLn2By64Low = 0x1.cf79abc9e3b3ap-46;
inline constexpr double kLn2High = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Low = 0x1.ef35793c76730p-45;
inline constexpr double kRoundingShift = 0x1.8p52;
} // namespace detail

inline constexpr double kExpLowest = -708.0;
inline constexpr double kExpHighest = 709.0;

// e^x for x the caller has already held within [kExpLowest, kExpHighest]; anything else is undefined.
inline double ExpInRange(double x, const Tables& t) noexcept
{
  using namespace detail;
  // x = (k / 64) ln 2 + r with |r| <= ln 2 / 128: e^x = 2^(k div 64) x 2^((k mod 64) / 64) x e^r.
  const double shifted = x * (64.0 / 0.693147180559945309417) + kRoundingShift;
  const std::uint64_t kBits = Bits(shifted);
  const double k = shifted - kRoundingShift;
  const double r = (x - k * kLn2By64High) - k * kLn2By64Low;
  // The shift's bits are a multiple of 64, so the low bits of kBits are k mod 64 and the rest, moved into
  // the exponent field, add k div 64 to the table entry's exponent (modulo 2^64, which holds for k < 0).
  const std::uint64_t entry = Bits(t.expScale[kBits & 63u]);
  const double scale = FromBits(entry + ((kBits >> 6) << 52));
  // e^r to within r^6 / 720 < 4e-17.
  const double r2 = r * r;
  const double p = (1.0 + r) + (0.5 + r * (1.0 / 6.0)) * r2 + ((1.0 / 24.0) + r * (1.0 / 120.0)) * (r2 * r2);
  return scale * p;
}

// e^x. Relative error below 1e-15 (about 3 units in the last place) on [-708, 709].
inline double Exp(double x, const Tables& t) noexcept
{
  if (!(x >= kExpLowest && x <= kExpHighest))
    return std::exp(x);
  return ExpInRange(x, t);
}

// ln u. Absolute error below 1e-15 (relative where |ln u| >= 1) for every positive normal u.
inline double Log(double u, const Tables& t) noexcept
{
  using namespace detail;
  if (!(u >= std::numeric_limits<double>::min() && u <= std::numeric_limits<double>::max()))
    return std::log(u);
  // u = 2^e x m with m in [1, 2); m x logInverse[i] lies within 1/255 of 1 for the interval i holding m.
  const std::uint64_t b = Bits(u);
  const double e = static_cast<double>(static_cast<int>(b >> 52) - 1023);
  const std::uint64_t i = (b >> (52 - Tables::kLogBits)) & ((1u << Tables::kLogBits) - 1u);
  const double m = FromBits((b & 0x000fffffffffffffu) | 0x3ff0000000000000u);
  const double z = m * t.logInverse[i] - 1.0;
  // ln(1 + z) to within z^7 / 7 < 3e-18.
  const double z2 = z * z;
  const double p =
      z + z2 * ((-0.5 + z * (1.0 / 3.0)) + z2 * ((-0.25 + z * 0.2) + z2 * (-1.0 / 6.0)));
  return (e * kLn2High + t.logOfCentre[i]) + (p + e * kLn2Low);
}
} // namespace FastExpLog
} // namespace baseline
