#include "engine/GainComputer.h"

#include "engine/Decibels.h"

#include "tests/engine/CompressorReference.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{
double FromDb(double dB)
{
  return std::pow(10.0, dB / 20.0);
}

GainComputer MakeCurve(double ratio, double thresholdDb, double kneeWidthDb)
{
  GainComputer curve;
  curve.SetRatioSlope(ratio);
  curve.SetKneePositive(kneeWidthDb);
  curve.SetKneeNegative(kneeWidthDb);
  curve.SetThresholdPositive(thresholdDb);
  curve.SetThresholdNegative(thresholdDb);
  return curve;
}

struct CurveCase
{
  double ratio;
  double kneeWidthDb;
  double thresholdDb;
  double levelAboveThresholdDb;
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
  tarvik::test::PrintFields(*os, "ratio", c.ratio, "knee", c.kneeWidthDb, "threshold", c.thresholdDb, "above",
                            c.levelAboveThresholdDb);
}

class StaticCurve : public testing::TestWithParam<CurveCase>
{
};

// Positions below, at the edges of, inside and above the knee, for each ratio with its own knee width.
std::vector<CurveCase> CurveCases()
{
  std::vector<CurveCase> cases;
  const double ratios[][2] = {{1.8, 8.0}, {3.4, 1.4}, {9.5, 1.6}};
  for (const auto& [ratio, width] : ratios)
  {
    for (double threshold : {-42.5, -12.0, 0.0})
    {
      for (double offset : {-60.0, -width / 2 - 0.05, -width / 2, -width / 4, 0.0, width / 8,
                            width / 2 - 1e-3, width / 2, width / 2 + 0.05, 6.0, 30.0})
      {
        cases.push_back({ratio, width, threshold, offset});
      }
    }
  }
  return cases;
}

TEST_P(StaticCurve, MatchesTheSoftKneeClosedForm)
{
  const CurveCase c = GetParam();
  const GainComputer curve = MakeCurve(c.ratio, c.thresholdDb, c.kneeWidthDb);
  const double levelDb = c.thresholdDb + c.levelAboveThresholdDb;
  const double slope = 1 - 1 / c.ratio;
  const double expected = FromDb(reference::CurveDb(levelDb, c.thresholdDb, c.kneeWidthDb, slope));

  EXPECT_NEAR(curve.ComputeGain(FromDb(levelDb)), expected, 1e-12 * expected);
  // The curve is the same for a negative level of the same magnitude when both sides agree.
  EXPECT_NEAR(curve.ComputeGain(-FromDb(levelDb)), expected, 1e-12 * expected);
}

INSTANTIATE_TEST_SUITE_P(EachRatio, StaticCurve, testing::ValuesIn(CurveCases()), tarvik::test::PrintedName());

TEST(GainComputer, SideIsChosenBySignWithZeroOnThePositiveSideAndLevelsFloorAtMinus180Db)
{
  GainComputer curve;
  curve.SetRatioSlope(4.0);
  curve.SetKneePositive(6.0);
  curve.SetThresholdPositive(-200.0);
  curve.SetKneeNegative(2.0);
  curve.SetThresholdNegative(-170.0);

  // 0 and tiny levels read -180 dB: 20 dB above the positive threshold, below the negative knee.
  const double positive = FromDb(-20.0 * 0.75);
  EXPECT_NEAR(curve.ComputeGain(0.0), positive, 1e-12);
  EXPECT_NEAR(curve.ComputeGain(1e-15), positive, 1e-12);
  EXPECT_DOUBLE_EQ(curve.ComputeGain(-1e-15), 1.0);
  EXPECT_DOUBLE_EQ(curve.ComputeGain(-0.0), curve.ComputeGain(0.0));
  // A NaN level reads as the floor on the positive side.
  EXPECT_NEAR(curve.ComputeGain(std::nan("")), positive, 1e-12);

  // Above both thresholds each side uses its own threshold.
  EXPECT_NEAR(curve.ComputeGain(FromDb(-100.0)), FromDb(-100.0 * 0.75), 1e-10 * FromDb(-75.0));
  EXPECT_NEAR(curve.ComputeGain(-FromDb(-100.0)), FromDb(-70.0 * 0.75), 1e-10 * FromDb(-52.5));
}

TEST(GainComputer, LimitsToTheThresholdUntilARatioIsSet)
{
  GainComputer curve;
  curve.SetThresholdPositive(-10.0);
  // slope 1: every level above the knee comes out at the threshold.
  for (double levelDb : {-4.0, 0.0, 12.0})
  {
    const double x = FromDb(levelDb);
    EXPECT_NEAR(Decibels::LevelDb(x * curve.ComputeGain(x)), -10.0, 1e-9) << levelDb;
  }
}

TEST(GainComputer, ZeroKneeWidthGivesAHardKnee)
{
  GainComputer curve = MakeCurve(2.0, -20.0, 0.0);
  EXPECT_DOUBLE_EQ(curve.ComputeGain(FromDb(-20.5)), 1.0);
  EXPECT_NEAR(curve.ComputeGain(FromDb(-19.0)), FromDb(-0.5), 1e-12);
  EXPECT_NEAR(curve.ComputeGain(FromDb(-10.0)), FromDb(-5.0), 1e-12);
}

TEST(GainComputer, ProcessBufferOffsetsEachSampleAndScalesItByItsOwnGain)
{
  GainComputer curve = MakeCurve(3.0, -12.0, 4.0);
  curve.SetThresholdNegative(-30.0); // negative samples compress harder
  const std::vector<double> input{0.0, 0.5, -0.5, 1e-10, 0.05, -0.05, 1.0, 1e-3};
  std::vector<double> samples = input;
  curve.ProcessBuffer(samples.data(), static_cast<int>(samples.size()));

  double minGain = 1.0;
  for (size_t i = 0; i < input.size(); ++i)
  {
    const double s = input[i] - 1e-10;
    const double threshold = s >= 0 ? -12.0 : -30.0;
    const double levelDb = 20 * std::log10(std::max(1e-9, std::fabs(s)));
    const double gain = FromDb(reference::CurveDb(levelDb, threshold, 4.0, 2.0 / 3.0));
    minGain = std::min(minGain, gain);
    EXPECT_NEAR(samples[i], s * gain, 1e-12 * std::fabs(s * gain) + 1e-300) << i;
  }
  EXPECT_NEAR(curve.BufferMinGain(), minGain, 1e-12);

  // Every call starts its minimum afresh.
  std::vector<double> quiet{0.001};
  curve.ProcessBuffer(quiet.data(), 1);
  EXPECT_DOUBLE_EQ(curve.BufferMinGain(), 1.0);
}
} // namespace
