#pragma once

#include "engine/Lanes.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The natural exponential and logarithm for the compressor's per-sample chain, inline and without the
// library's call, error-number and special-case work, written over the lane types of Lanes.h so that one
// channel and two in one register compute them alike. Both are table-driven: one table lookup and a short
// polynomial, within a few units in the last place of the library's results (the tests hold them to it over
// the whole range). Arguments outside the ranges the chain produces (exp beyond [-708, 709], log of
// anything but a positive normal finite number, NaN included) go to the library itself, so every edge
// behaves exactly as std::exp and std::log do.
namespace FastExpLog
{
struct Tables
{
  static constexpr int kExpBits = 6; // 2^(j / 64) for j = 0 ... 63
  static constexpr int kLogBits = 10; // 1024 intervals of the mantissa
  double expScale[1 << kExpBits];
  double logInverse[1 << kLogBits]; // 1 / centre of each interval, rounded
  double logOfCentre[1 << kLogBits]; // -ln(logInverse), so that ln m = logOfCentre + ln(m x logInverse)
};

// Built while the program loads; nothing after that allocates or locks. Any thread.
const Tables& GetTables() noexcept;

// A value as the product lead x tail, where tail is the factor that takes longest to compute: a caller
// that only multiplies the value into something else can take lead first and wait only for tail.
template <typename V> struct Factors
{
  V lead;
  V tail;
};

namespace detail
{
// ln 2 / 64 split so that k x kLn2By64High is exact for every |k| the range gives (below 2^17).
inline constexpr double kLn2By64High = 0x1.62e42fefa0000p-7;
inline constexpr double kLn2By64Low = 0x1.cf79abc9e3b3ap-46;
inline constexpr double kLn2High = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Low = 0x1.ef35793c76730p-45;
inline constexpr double kRoundingShift = 0x1.8p52;
inline constexpr std::uint64_t kMantissa = 0x000fffffffffffffu;
inline constexpr std::uint64_t kOne = 0x3ff0000000000000u; // the bits of 1.0
} // namespace detail

inline constexpr double kExpLowest = -708.0;
inline constexpr double kExpHighest = 709.0;

// e^x as scale x polynomial, for x the caller has already held within [kExpLowest, kExpHighest]; anything
// else gives an undefined value (but reads only inside the table).
template <typename V> [[gnu::always_inline]] inline Factors<V> ExpFactorsInRange(V x, const Tables& t) noexcept
{
  using namespace detail;
  using namespace Lanes;
  // x = (k / 64) ln 2 + r with |r| <= ln 2 / 128: e^x = 2^(k div 64) x 2^((k mod 64) / 64) x e^r.
  const V shifted = x * (64.0 / 0.693147180559945309417) + kRoundingShift;
  const auto kBits = Bits(shifted);
  const V k = shifted - kRoundingShift;
  const V r = (x - k * kLn2By64High) - k * kLn2By64Low;
  // The shift's bits are a multiple of 64, so the low bits of kBits are k mod 64 and the rest, moved into
  // the exponent field, add k div 64 to the table entry's exponent (modulo 2^64, which holds for k < 0).
  const auto entry = Bits(Gather(t.expScale, kBits & std::uint64_t{63}));
  const V scale = FromBits(entry + ((kBits >> 6) << 52));
  // e^r to within r^6 / 720 < 4e-17.
  const V r2 = r * r;
  const V p = ((1.0 + r) + (0.5 + r * (1.0 / 6.0)) * r2) + ((1.0 / 24.0) + r * (1.0 / 120.0)) * (r2 * r2);
  return {scale, p};
}

// e^x as two factors in every lane: the inline ones where x lies in [kExpLowest, kExpHighest], the
// library's value and 1 elsewhere.
template <typename V> [[gnu::always_inline]] inline Factors<V> ExpFactors(V x, const Tables& t) noexcept
{
  using namespace Lanes;
  Factors<V> f = ExpFactorsInRange(x, t);
  const auto inRange = And(x >= kExpLowest, x <= kExpHighest);
  if (!All(inRange)) [[unlikely]]
  {
    f.lead = Select(inRange, f.lead, Map(x, [](double y) { return std::exp(y); }));
    f.tail = Select(inRange, f.tail, V(1.0));
  }
  return f;
}

// e^x. Relative error below 1e-15 (about 3 units in the last place) on [-708, 709].
inline double Exp(double x, const Tables& t) noexcept
{
  const Factors<double> f = ExpFactors(x, t);
  return f.lead * f.tail;
}

// ln u for u a positive normal number; anything else gives an undefined value (but reads only inside the
// tables).
template <typename V> [[gnu::always_inline]] inline V LogInRange(V u, const Tables& t) noexcept
{
  using namespace detail;
  using namespace Lanes;
  // u = 2^e x m with m in [1, 2); m x logInverse[i] lies within 1/2047 of 1 for the interval i holding m.
  const auto b = Bits(u);
  // The biased exponent, read as the low bits of 2^52 + e, gives e exactly.
  const V e = FromBits((b >> 52) | Bits(0x1p52)) - (0x1p52 + 1023.0);
  const auto i = (b >> (52 - Tables::kLogBits)) & std::uint64_t{(1u << Tables::kLogBits) - 1u};
  const V m = FromBits((b & kMantissa) | kOne);
  const V z = m * Gather(t.logInverse, i) - 1.0;
  // ln(1 + z) to within z^5 / 5 < 6e-18.
  const V z2 = z * z;
  const V p = (z + z2 * (-0.5 + z * (1.0 / 3.0))) + (z2 * z2) * -0.25;
  return (e * kLn2High + Gather(t.logOfCentre, i)) + (p + e * kLn2Low);
}

// ln u in every lane: inline for positive normal numbers, the library's elsewhere.
template <typename V> [[gnu::always_inline]] inline V LogOf(V u, const Tables& t) noexcept
{
  using namespace Lanes;
  const V inline_ = LogInRange(u, t);
  const auto inRange = And(u >= std::numeric_limits<double>::min(), u <= std::numeric_limits<double>::max());
  if (All(inRange)) [[likely]]
    return inline_;
  return Select(inRange, inline_, Map(u, [](double v) { return std::log(v); }));
}

// ln u. Absolute error below 1e-15 (relative where |ln u| >= 1) for every positive normal u.
inline double Log(double u, const Tables& t) noexcept
{
  return LogOf(u, t);
}
} // namespace FastExpLog
