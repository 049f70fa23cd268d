#pragma once

#include "engine/FastExpLog.h"
#include "engine/Lanes.h"

#include <cstdint>
#include <limits>

// The compressor's gain curve as tables, so that the per-sample chain takes the gain without a logarithm, the
// curve and an exponential, each of which would wait for the one before. With u the envelope plus the linear
// threshold, L = ln u x kGainToDb its level, T the threshold, W the knee's width and n the ratio's power:
//  - above the knee the curve is a straight line in dB, and the gain exp((T - L) slope k n) is C u^-p with
//    C = exp(T slope k n) and p = slope n k kGainToDb. u = 2^e m, m in [1, 2), splits u^-p into 2^-pe from a
//    table over the exponents the chain reaches, c^-p from a table over m's interval (c its centre, whose
//    inverse is FastExpLog's logInverse) and a short series of (m / c)^-p = (1 + z)^-p, z within 2^-11 of 0;
//  - inside the knee the gain exp(-x^2 slope k n / (2 W)), x = L - T + W / 2, is a function of
//    t = u exp(-T / kGainToDb) alone (x = kGainToDb ln t + W / 2), which a table of polynomials over equal
//    pieces of t's range across the knee gives.
// The tables depend on the slope, the power and the knee's width alone, so they are built where the ratio
// is set (at load for the table ratios); a threshold moves only C and t's scale.

// u^-p above the knee.
class GainPowerTable
{
public:
  static constexpr int kMantissaBits = FastExpLog::Tables::kLogBits;
  // 2^-32 <= u < 2^32: from below the level floor (about 2^-30) to far above any envelope that the held
  // samples give.
  static constexpr int kLowestExponent = -32;
  static constexpr int kExponentCount = 64;
  static constexpr int kSeriesDegree = 5;

  // p for a curve's slope and its ratio's power, in extended precision.
  static long double PowerOf(double slope, int exponent) noexcept;
  // Whether the series holds (1 + z)^-p within 2^-52 for every z the mantissa gives (p up to about 12).
  static bool SeriesHolds(long double p) noexcept;

  // Fills the tables for PowerOf(slope, exponent), which must be positive. Allocates nothing.
  void Build(double slope, int exponent) noexcept;

  double series[kSeriesDegree]{};             // the coefficients of z^1 ... z^5 in (1 + z)^-p
  double exponentPower[kExponentCount]{};     // 2^(-p e) for e = kLowestExponent + j
  double mantissaPower[1 << kMantissaBits]{}; // logInverse[i]^p, the centre of interval i to the -p
};

// exp(-x^2 slope k n / (2 W)) inside the knee. t's piece is q = t pieceScale - pieceOffset rounded to the
// nearest integer, q in [-0.5, kPieces - 0.5) across the knee; each piece holds the coefficients of its
// polynomial in w = q - round(q), w in [-0.5, 0.5].
class KneeGainTable
{
public:
  static constexpr int kPieceBits = 8;
  static constexpr int kPieces = 1 << kPieceBits;
  static constexpr int kDegree = 5;
  static constexpr int kStride = 8; // doubles a piece, so that each takes one cache line (a piece's index << 3)

  // Fills the table for a knee of widthDb, which must be positive, and checks every piece's polynomial
  // against the gain. Allocates nothing.
  void Build(double slope, int exponent, double widthDb) noexcept;
  // Whether every piece's polynomial stays within 2^-52 of the gain (not so for a steep ratio across a wide
  // knee, where the logarithm, the curve and the exponential have to do).
  bool Holds() const noexcept { return holds; }

  double pieceScale = 0.0;
  double pieceOffset = 0.0;
  alignas(64) double pieces[kPieces][kStride]{};

private:
  bool holds = false;
};

// Both tables of one curve.
struct GainTables
{
  GainPowerTable power;
  KneeGainTable knee;

  // Whether the curve's slope and power compress, so that there is anything to build.
  static bool Compress(double slope, int exponent) noexcept { return slope > 0.0 && exponent > 0; }
  // Fills both (the knee's only for a positive width); slope and exponent must compress.
  void Build(double slope, int exponent, double widthDb) noexcept;
  bool IsFor(double slope, int exponent, double widthDb) const noexcept
  {
    return slope == builtSlope && exponent == builtExponent && widthDb == builtWidth;
  }

private:
  double builtSlope = std::numeric_limits<double>::quiet_NaN();
  int builtExponent = 0;
  double builtWidth = 0.0;
};

// A channel's use of its power table: C, and the values of u that it covers (none when from >= to), where u
// lies above the knee (or the threshold, without a knee) and above the level floor, inside the table's
// exponents, and the gain stays a normal number.
struct GainPowerSetting
{
  double scale = 0.0;
  double from = std::numeric_limits<double>::infinity();
  double to = 0.0;

  // The setting for a curve whose straight part starts at boundaryDb. Without a finite, normal C, or for a
  // slope or exponent that does not compress, it covers nothing.
  static GainPowerSetting For(double thresholdDb, double boundaryDb, double slope, int exponent) noexcept;
};

// A channel's use of its knee table: t's scale, and the positions q that it covers (none when from >= to):
// the knee's, from the level floor up.
struct KneeGainSetting
{
  double scale = 0.0;
  double from = std::numeric_limits<double>::infinity();
  double to = 0.0;

  // The setting for a threshold, when the table holds.
  static KneeGainSetting For(double thresholdDb, const KneeGainTable& table) noexcept;
};

// The power for every lane of V at once, each lane with its channel's table and setting.
template <typename V> class GainPowerLanes
{
public:
  // Lane i takes setting(i) and table(i).
  template <typename SettingOf, typename TableOf>
  GainPowerLanes(SettingOf setting, TableOf table) noexcept
      : from(Lanes::Each<V>([&](int lane) { return setting(lane).from; })),
        to(Lanes::Each<V>([&](int lane) { return setting(lane).to; })),
        scale(Lanes::Each<V>([&](int lane) { return setting(lane).scale; })),
        exponentPower(Lanes::EachTable<V>([&](int lane) { return table(lane).exponentPower; })),
        mantissaPower(Lanes::EachTable<V>([&](int lane) { return table(lane).mantissaPower; }))
  {
    for (int j = 0; j < GainPowerTable::kSeriesDegree; ++j)
      series[j] = Lanes::Each<V>([&](int lane) { return table(lane).series[j]; });
  }

  [[gnu::always_inline]] Lanes::Mask<V> Covers(V u) const noexcept { return Lanes::And(u >= from, u < to); }

  // C u^-p in the lanes that Covers; any value elsewhere (reading only inside the tables).
  [[gnu::always_inline]] FastExpLog::Factors<V> Of(V u, const FastExpLog::Tables& t) const noexcept
  {
    using namespace Lanes;
    constexpr int kBits = GainPowerTable::kMantissaBits;
    const auto b = Bits(u);
    const auto i = (b >> (52 - kBits)) & std::uint64_t{(1u << kBits) - 1u};
    const auto e = ((b >> 52) - std::uint64_t{1023 + GainPowerTable::kLowestExponent}) &
                   std::uint64_t{GainPowerTable::kExponentCount - 1};
    const V m = FromBits((b & FastExpLog::detail::kMantissa) | FastExpLog::detail::kOne);
    const V z = m * Gather(t.logInverse, i) - 1.0;
    const V z2 = z * z;
    const V q = ((1.0 + z * series[0]) + z2 * (series[1] + z * series[2])) + (z2 * z2) * (series[3] + z * series[4]);
    return {(scale * Gather(exponentPower, e)) * Gather(mantissaPower, i), q};
  }

private:
  const V from;
  const V to;
  const V scale;
  const Lanes::Tables<V> exponentPower;
  const Lanes::Tables<V> mantissaPower;
  V series[GainPowerTable::kSeriesDegree];
};

// The knee for every lane of V at once, each lane with its channel's table and setting.
template <typename V> class KneeGainLanes
{
public:
  // Lane i takes setting(i) and table(i).
  template <typename SettingOf, typename TableOf>
  KneeGainLanes(SettingOf setting, TableOf table) noexcept
      : from(Lanes::Each<V>([&](int lane) { return setting(lane).from; })),
        to(Lanes::Each<V>([&](int lane) { return setting(lane).to; })),
        scale(Lanes::Each<V>([&](int lane) { return setting(lane).scale; })),
        pieceScale(Lanes::Each<V>([&](int lane) { return table(lane).pieceScale; })),
        pieceOffset(Lanes::Each<V>([&](int lane) { return table(lane).pieceOffset; })),
        pieces(Lanes::EachTable<V>([&](int lane) { return &table(lane).pieces[0][0]; }))
  {
  }

  // u's position among the pieces.
  [[gnu::always_inline]] V Position(V u) const noexcept { return (u * scale) * pieceScale - pieceOffset; }
  [[gnu::always_inline]] Lanes::Mask<V> Covers(V q) const noexcept { return Lanes::And(q >= from, q < to); }

  // The knee's gain at position q in the lanes that Covers (as the factors 1 and the gain); any value
  // elsewhere (reading only inside the table).
  [[gnu::always_inline]] FastExpLog::Factors<V> Of(V q) const noexcept
  {
    using namespace Lanes;
    const V shifted = q + FastExpLog::detail::kRoundingShift;
    const auto piece = (Bits(shifted) & std::uint64_t{KneeGainTable::kPieces - 1}) << 3;
    const V w = q - (shifted - FastExpLog::detail::kRoundingShift);
    const auto c = [&](int d) { return Gather(Offset(pieces, d), piece); };
    const V w2 = w * w;
    const V g = ((c(0) + c(1) * w) + w2 * (c(2) + c(3) * w)) + (w2 * w2) * (c(4) + c(5) * w);
    return {1.0, g};
  }

private:
  const V from;
  const V to;
  const V scale;
  const V pieceScale;
  const V pieceOffset;
  const Lanes::Tables<V> pieces;
};
