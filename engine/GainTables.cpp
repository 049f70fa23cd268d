#include "engine/GainTables.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
using Extended = long double;

// Every z that the mantissa gives: half an interval, scaled by the centre's inverse (at most 1), plus the
// rounding of m x logInverse.
constexpr Extended kLargestZ = 0x1p-11L + 0x1p-52L;
// The lowest gain the tables give: below it the result would lose precision as a subnormal number.
constexpr int kLowestGainExponent = -1000;
constexpr Extended kLn2 = 0.693147180559945309417232121458L;
constexpr Extended kPi = 3.14159265358979323846264338328L;

// The polynomial of degree KneeGainTable::kDegree through f at the Chebyshev nodes of [-0.5, 0.5], as its
// coefficients of w^0 ... w^kDegree.
template <typename F> void Interpolate(F f, Extended (&coefficients)[KneeGainTable::kDegree + 1]) noexcept
{
  constexpr int kNodes = KneeGainTable::kDegree + 1;
  Extended nodes[kNodes];
  Extended differences[kNodes];
  for (int k = 0; k < kNodes; ++k)
  {
    nodes[k] = 0.5L * std::cos((2 * k + 1) * kPi / (2 * kNodes));
    differences[k] = f(nodes[k]);
  }
  for (int level = 1; level < kNodes; ++level)
    for (int k = kNodes - 1; k >= level; --k)
      differences[k] = (differences[k] - differences[k - 1]) / (nodes[k] - nodes[k - level]);
  // The Newton form d0 + d1 (w - x0) + d2 (w - x0)(w - x1) + ..., multiplied out from the innermost term.
  for (Extended& c : coefficients)
    c = 0.0L;
  for (int k = kNodes - 1; k >= 0; --k)
  {
    for (int d = kNodes - 1; d > 0; --d)
      coefficients[d] = coefficients[d - 1] - nodes[k] * coefficients[d];
    coefficients[0] = differences[k] - nodes[k] * coefficients[0];
  }
}
} // namespace

long double GainPowerTable::PowerOf(double slope, int exponent) noexcept
{
  return static_cast<Extended>(slope) * exponent * static_cast<Extended>(Decibels::k) *
         static_cast<Extended>(Decibels::kGainToDb);
}

bool GainPowerTable::SeriesHolds(long double p) noexcept
{
  if (!(p > 0.0L))
    return false;
  // The first term left out, |(-p choose 6)| z^6, and the rest bounded by a geometric series whose ratio
  // (p + j) / (j + 1) z no later term exceeds.
  Extended term = 1.0L;
  for (int j = 0; j <= kSeriesDegree; ++j)
    term *= (p + j) / (j + 1) * kLargestZ;
  const Extended ratio = std::max((p + kSeriesDegree + 1) / (kSeriesDegree + 2), 1.0L) * kLargestZ;
  return ratio < 0.5L && term / (1.0L - ratio) <= 0x1p-52L;
}

void GainPowerTable::Build(double slope, int exponent) noexcept
{
  const Extended p = PowerOf(slope, exponent);
  Extended coefficient = 1.0L;
  for (int j = 0; j < kSeriesDegree; ++j)
  {
    coefficient *= (-p - j) / (j + 1);
    series[j] = static_cast<double>(coefficient);
  }
  for (int j = 0; j < kExponentCount; ++j)
    exponentPower[j] = static_cast<double>(std::exp2(-p * (kLowestExponent + j)));
  const FastExpLog::Tables& t = FastExpLog::GetTables();
  for (int i = 0; i < (1 << kMantissaBits); ++i)
    mantissaPower[i] = static_cast<double>(std::pow(static_cast<Extended>(t.logInverse[i]), p));
}

void KneeGainTable::Build(double slope, int exponent, double widthDb) noexcept
{
  const Extended width = widthDb;
  const Extended toDb = Decibels::kGainToDb;
  const Extended a = static_cast<Extended>(slope) * Decibels::k * exponent / (2.0L * width);
  const Extended lowest = std::exp(-width / (2.0L * toDb));
  const Extended highest = std::exp(width / (2.0L * toDb));
  pieceScale = static_cast<double>(kPieces / (highest - lowest));
  pieceOffset = static_cast<double>(lowest * pieceScale + 0.5L);
  // The gain at position q, with t taken back from q exactly as the kernel's rounded constants give it.
  const auto gainAt = [&](Extended q)
  {
    const Extended x = toDb * std::log((q + pieceOffset) / pieceScale) + width / 2.0L;
    return std::exp(-a * x * x);
  };
  holds = std::isnormal(pieceScale) && gainAt(kPieces - 0.5L) >= std::ldexp(1.0L, kLowestGainExponent);
  for (int j = 0; j < kPieces; ++j)
  {
    Extended c[kDegree + 1];
    Interpolate([&](Extended w) { return gainAt(j + w); }, c);
    for (int d = 0; d <= kDegree; ++d)
      pieces[j][d] = static_cast<double>(c[d]);
    // The polynomial as the kernel evaluates it, from the rounded coefficients, against the gain.
    constexpr int kChecks = 16;
    for (int k = 0; k <= kChecks && holds; ++k)
    {
      const Extended w = -0.5L + static_cast<Extended>(k) / kChecks;
      Extended value = 0.0L;
      for (int d = kDegree; d >= 0; --d)
        value = value * w + pieces[j][d];
      const Extended exact = gainAt(j + w);
      holds = std::fabs(value - exact) <= 0x1p-52L * exact;
    }
  }
}

void GainTables::Build(double slope, int exponent, double widthDb) noexcept
{
  power.Build(slope, exponent);
  if (widthDb > 0.0)
  {
    knee.Build(slope, exponent, widthDb);
  }
  else
  {
    knee = KneeGainTable{};
  }
  builtSlope = slope;
  builtExponent = exponent;
  builtWidth = widthDb;
}

GainPowerSetting GainPowerSetting::For(double thresholdDb, double boundaryDb, double slope, int exponent) noexcept
{
  GainPowerSetting s;
  const Extended p = GainPowerTable::PowerOf(slope, exponent);
  if (!GainPowerTable::SeriesHolds(p))
    return s;
  const Extended logScale = static_cast<Extended>(thresholdDb) * slope * exponent * Decibels::k;
  const double scale = static_cast<double>(std::exp(logScale));
  if (!std::isnormal(scale))
    return s;
  const double from = std::max({Decibels::kLevelFloor, std::exp(boundaryDb / Decibels::kGainToDb),
                                std::ldexp(1.0, GainPowerTable::kLowestExponent)});
  // C u^-p >= 2^kLowestGainExponent while ln u <= (ln C - kLowestGainExponent ln 2) / p; one step lower, so
  // that the rounding of the bound cannot let a gain below it through.
  const Extended largestLog = (logScale - kLowestGainExponent * kLn2) / p;
  const double largest = std::nextafter(static_cast<double>(std::exp(largestLog)), 0.0);
  const double to =
      std::min(largest, std::ldexp(1.0, GainPowerTable::kLowestExponent + GainPowerTable::kExponentCount));
  if (!(from < to))
    return s;
  s.scale = scale;
  s.from = from;
  s.to = to;
  return s;
}

KneeGainSetting KneeGainSetting::For(double thresholdDb, const KneeGainTable& table) noexcept
{
  KneeGainSetting s;
  const double scale = std::exp(-thresholdDb / Decibels::kGainToDb);
  if (!table.Holds() || !std::isnormal(scale))
    return s;
  // Below the level floor the curve reads the floor, not the level: a knee that reaches below it covers
  // only the positions above the floor's, as Position rounds them (a level that rounds onto the floor's
  // position is left to the curve).
  const double floorPosition = (Decibels::kLevelFloor * scale) * table.pieceScale - table.pieceOffset;
  s.scale = scale;
  s.from = std::max(-0.5, std::nextafter(floorPosition, std::numeric_limits<double>::infinity()));
  s.to = KneeGainTable::kPieces - 0.5;
  return s;
}
