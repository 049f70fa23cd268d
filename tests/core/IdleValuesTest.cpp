// The idle hook's tables: the attack and release entries for the analyser's estimates at the edges of
// each step, and the meter reading, including gains that give no finite logarithm.
#include "core/IdleValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using tarvik::AutoAttackIndex;
using tarvik::AutoReleaseIndex;
using tarvik::GainReductionReading;

double AttackFigure(double seconds)
{
  return seconds * 100.0 * 1000.0;
}

double ReleaseFigure(double seconds)
{
  return seconds * 1000.0 * 1000.0 * 5.0;
}

// The largest estimate whose figure does not exceed the threshold (near threshold / singleFactor). When
// the figure can equal the threshold, an estimate whose figure taken as a single product (seconds ×
// 100000, seconds × 5e6) exceeds it is preferred: the entry then also shows whether the factors are
// multiplied in their order.
double EstimateAtThreshold(double threshold, double singleFactor, const std::function<double(double)>& figure)
{
  double found = std::numeric_limits<double>::quiet_NaN();
  double s = threshold / singleFactor;
  for (int i = 0; i < 64; ++i)
    s = std::nextafter(s, 0.0);
  for (int i = 0; i < 128; ++i, s = std::nextafter(s, 1.0))
  {
    if (figure(s) > threshold)
      break;
    const bool exact = figure(s) == threshold;
    if (std::isnan(found) || figure(found) < threshold || (exact && s * singleFactor > threshold))
      found = s;
  }
  return found;
}

// The smallest estimate above s whose figure exceeds the threshold.
double FirstEstimateAbove(double s, double threshold, const std::function<double(double)>& figure)
{
  do
    s = std::nextafter(s, 1.0);
  while (figure(s) <= threshold);
  return s;
}

TEST(IdleValues, AttackStepsHoldTheirUpperEdgeAndPassTheNextFigureOn)
{
  struct Edge
  {
    double figure;
    int index; // the entry at the figure itself; just above it comes index + 1
    bool reachable; // an estimate gives exactly this figure
  };
  for (const Edge& edge : {Edge{0.1, 0, false}, Edge{0.3, 1, true}, Edge{1.0, 2, true}, Edge{3.0, 3, true},
                           Edge{10.0, 4, true}})
  {
    const double at = EstimateAtThreshold(edge.figure, 1e5, AttackFigure);
    ASSERT_FALSE(std::isnan(at)) << edge.figure;
    if (edge.reachable)
    {
      ASSERT_EQ(AttackFigure(at), edge.figure);
    }
    EXPECT_EQ(AutoAttackIndex(at), edge.index) << "figure " << edge.figure;
    EXPECT_EQ(AutoAttackIndex(FirstEstimateAbove(at, edge.figure, AttackFigure)), edge.index + 1)
        << "just above " << edge.figure;
  }
  EXPECT_EQ(AutoAttackIndex(10.5 / 1e5), 5);
  EXPECT_EQ(AutoAttackIndex(1.0), 5); // a second-long rise: the longest attack
  EXPECT_EQ(AutoAttackIndex(0.0), 0); // no measurement yet: ".1ms"
}

TEST(IdleValues, ReleaseStepsHoldTheirUpperEdgeAndNeverChooseAuto)
{
  struct Edge
  {
    double figure;
    int index;
  };
  for (const Edge& edge : {Edge{100.0, 0}, Edge{300.0, 1}, Edge{600.0, 2}})
  {
    const double at = EstimateAtThreshold(edge.figure, 5e6, ReleaseFigure);
    ASSERT_FALSE(std::isnan(at)) << edge.figure;
    ASSERT_EQ(ReleaseFigure(at), edge.figure);
    EXPECT_EQ(AutoReleaseIndex(at), edge.index) << "figure " << edge.figure;
    EXPECT_EQ(AutoReleaseIndex(FirstEstimateAbove(at, edge.figure, ReleaseFigure)), edge.index + 1)
        << "just above " << edge.figure;
  }
  EXPECT_EQ(AutoReleaseIndex(0.0), 0); // no measurement yet: ".1s"
  for (const double seconds : {1e-3, 1.0, 60.0, 1e300})
    EXPECT_EQ(AutoReleaseIndex(seconds), 3) << seconds; // "1.2s" at most, "Auto" (4) never
}

TEST(IdleValues, MeterReadsTheGainReductionInDecibelsAndAlwaysANumber)
{
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case
  {
    double gain;
    bool sent;
    double reading;
  };
  const double smallestNormalReading = -20.0 * std::log10(std::numeric_limits<double>::min());
  const Case cases[] = {
      {1.0, false, 0},                                    // no gain reduction
      {1.5, false, 0},                                    // a gain above 1 is none either
      {0.5, true, 20.0 * std::log10(2.0)},                // about 6.02 dB
      {-0.5, true, 20.0 * std::log10(2.0)},               // the magnitude counts
      {0.1, true, 20.0},                                  //
      {std::nextafter(1.0, 0.0), true, 20.0 * 1.1102230246251565e-16 / std::log(10.0)},
      {1e-300, true, 6000.0},                             //
      {0.0, true, smallestNormalReading},                 // not "inf": the smallest positive gain's reading
      {-0.0, true, smallestNormalReading},                //
      {4.9e-324, true, smallestNormalReading},            // a subnormal gain reads as the smallest normal one
      {kNaN, false, 0},                                   // not a number: the page keeps its last reading
      {-kInf, false, 0},                                  //
      {kInf, false, 0},                                   //
  };
  for (const Case& c : cases)
  {
    const auto reading = GainReductionReading(c.gain);
    ASSERT_EQ(reading.has_value(), c.sent) << "gain " << c.gain;
    if (!reading)
      continue;
    EXPECT_TRUE(std::isfinite(*reading)) << "gain " << c.gain;
    EXPECT_GE(*reading, 0.0) << "gain " << c.gain;
    EXPECT_NEAR(*reading, c.reading, 1e-9 * std::max(1.0, c.reading)) << "gain " << c.gain;
  }
  // Less gain never reads as less reduction.
  EXPECT_GE(*GainReductionReading(0.0), *GainReductionReading(1e-300));
}

} // namespace
