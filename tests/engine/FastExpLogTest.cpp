#include "engine/FastExpLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
const FastExpLog::Tables& tables = FastExpLog::GetTables();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMin = std::numeric_limits<double>::min();

bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Arguments spread evenly over [from, to] plus uniformly random ones, the ends included.
std::vector<double> Sweep(double from, double to, int count, unsigned seed)
{
  std::vector<double> xs;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(from, to);
  for (int i = 0; i <= count; ++i)
  {
    xs.push_back(from + (to - from) * i / count);
    xs.push_back(draw(random));
  }
  return xs;
}

// The exponential is held to the library in relative terms over everything the compressor's chain can
// hand it: the rectifier's e^(-100 |d|) (arguments -40 ... 0), the curve's gain (down to about -200 for the
// steepest ratio) and, for any other settings, the whole finite range.
TEST(FastExpLog, ExpStaysWithinAFewUnitsOfTheLibraryOverItsWholeRange)
{
  struct Range
  {
    double from, to;
  };
  for (const Range range : {Range{-40.0, 0.0}, Range{-1e-6, 1e-6}, Range{-200.0, 0.0}, Range{-708.0, 709.0}})
  {
    double worst = 0.0;
    double worstAt = 0.0;
    for (double x : Sweep(range.from, range.to, 200000, 11))
    {
      const double exact = std::exp(x);
      const double error = std::fabs(FastExpLog::Exp(x, tables) - exact) / exact;
      if (error > worst)
      {
        worst = error;
        worstAt = x;
      }
    }
    EXPECT_LE(worst, 1e-15) << "[" << range.from << ", " << range.to << "] worst at " << worstAt;
  }
  // Whole multiples of ln 2 / 64 and their neighbours, where the table index changes.
  for (int k = -65000; k <= 65000; k += 7)
  {
    const double x = k * (0.693147180559945309417 / 64.0);
    for (double y : {std::nextafter(x, -kInf), x, std::nextafter(x, kInf)})
    {
      if (y < -708.0 || y > 709.0)
        continue;
      ASSERT_LE(std::fabs(FastExpLog::Exp(y, tables) - std::exp(y)) / std::exp(y), 1e-15) << y;
    }
  }
}

TEST(FastExpLog, ExpOutsideItsRangeIsTheLibrarysOwn)
{
  for (double x : {-708.0000000001, -745.2, -1e300, -kInf, 709.0000000001, 709.8, 710.0, 1e300, kInf,
                   std::numeric_limits<double>::quiet_NaN()})
  {
    EXPECT_TRUE(SameBits(FastExpLog::Exp(x, tables), std::exp(x))) << x;
  }
  EXPECT_EQ(FastExpLog::Exp(0.0, tables), 1.0);
  EXPECT_EQ(FastExpLog::Exp(-0.0, tables), 1.0);
  // The ends of the range are still computed here, and agree with the library.
  for (double x : {-708.0, 709.0})
    EXPECT_LE(std::fabs(FastExpLog::Exp(x, tables) - std::exp(x)) / std::exp(x), 1e-15) << x;
}

// The logarithm is held to the library in absolute terms (in relative terms where |ln u| >= 1): near u = 1
// the result is near 0, and only its absolute error reaches the curve. The chain's levels lie between the
// 1e-9 floor and the largest envelope (about 1000 plus the threshold); the sweep covers every positive
// normal number.
TEST(FastExpLog, LogStaysWithinAFewUnitsOfTheLibraryOverItsWholeRange)
{
  struct Range
  {
    double fromLog2, toLog2;
  };
  for (const Range range : {Range{-30.0, 11.0}, Range{-0.01, 0.01}, Range{-1022.0, 1023.99}})
  {
    double worst = 0.0;
    double worstAt = 0.0;
    for (double l : Sweep(range.fromLog2, range.toLog2, 200000, 5))
    {
      const double u = std::exp2(l);
      const double exact = std::log(u);
      const double error = std::fabs(FastExpLog::Log(u, tables) - exact) / std::max(1.0, std::fabs(exact));
      if (error > worst)
      {
        worst = error;
        worstAt = u;
      }
    }
    EXPECT_LE(worst, 1e-15) << "2^[" << range.fromLog2 << ", " << range.toLog2 << "] worst at " << worstAt;
  }
  // Every mantissa interval's edges and middle, in several octaves, and the floor of the chain's levels.
  for (int e : {-30, -1, 0, 1, 10, 1000})
  {
    for (int i = 0; i <= 1024; ++i)
    {
      const double u = std::ldexp(1.0 + i / 1024.0, e);
      for (double v : {std::nextafter(u, 0.0), u, std::nextafter(u, kInf)})
      {
        const double exact = std::log(v);
        ASSERT_LE(std::fabs(FastExpLog::Log(v, tables) - exact), 1e-15 * std::max(1.0, std::fabs(exact))) << v;
      }
    }
  }
  EXPECT_NEAR(FastExpLog::Log(1e-9, tables), std::log(1e-9), 1e-15 * 21);
  EXPECT_NEAR(FastExpLog::Log(1.0, tables), 0.0, 1e-15);
  EXPECT_NEAR(FastExpLog::Log(kMin, tables), std::log(kMin), 1e-15 * 709);
  EXPECT_NEAR(FastExpLog::Log(kMax, tables), std::log(kMax), 1e-15 * 710);
}

TEST(FastExpLog, LogOfAnythingButAPositiveNormalNumberIsTheLibrarysOwn)
{
  for (double u : {0.0, -0.0, kMin / 2, std::numeric_limits<double>::denorm_min(), -1.0, -kInf, kInf,
                   std::numeric_limits<double>::quiet_NaN()})
  {
    EXPECT_TRUE(SameBits(FastExpLog::Log(u, tables), std::log(u))) << u;
  }
}
} // namespace
