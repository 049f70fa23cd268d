#include "dsp/DspOld/FastMath.h"

#include "tests/dsp/DspOld/DesignTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace
{

constexpr double kPi = std::numbers::pi;

// The parabola's constants are 4 / pi and 4 / pi^2 cut short; that alone moves the parabola at its peak
// and at its zero at pi. The refinement S = 0.775 P + 0.225 P |P| has slope 1.225 at P = 1 and 0.775 at
// P = 0, which carries those offsets into the result.
const double kParabolaShiftAtPeak =
    -(kPi * kPi / 4.0) * (0.405284735 - 4.0 / (kPi * kPi)) + (kPi / 2.0) * (1.27323954 - 4.0 / kPi);
const double kParabolaShiftAtPi =
    -(kPi * kPi) * (0.405284735 - 4.0 / (kPi * kPi)) + kPi * (1.27323954 - 4.0 / kPi);
const double kPeak = 1.0 + 1.225 * kParabolaShiftAtPeak;
const double kNearZero = 0.775 * kParabolaShiftAtPi;
// At an eighth of a period the exact parabola is 3/4, refined to 3/4 + 0.225 (9/16 - 3/4).
const double kEighth = 0.75 + 0.225 * (0.5625 - 0.75);

struct TrigPoint
{
  double frequency; // w = 2 pi frequency
  double sine;
  double cosine;
  double tolerance;
};

void PrintTo(const TrigPoint& p, std::ostream* os)
{
  *os << "f " << p.frequency;
}

class FastTrigPoint : public testing::TestWithParam<TrigPoint>
{
};

TEST_P(FastTrigPoint, MatchesItsClosedForm)
{
  const TrigPoint p = GetParam();
  const double w = 2.0 * kPi * p.frequency;
  EXPECT_NEAR(DspOld::FastSin(w), p.sine, p.tolerance);
  EXPECT_NEAR(DspOld::FastCos(w), p.cosine, p.tolerance);
}

// The peak falls short of 1 by about 1e-8 and the zero at pi sits at about -1.5e-8; those two are checked
// tightly. At an eighth of a period the cut constants move the parabola by up to 1.5e-8, and points
// reached through the wrap land on pi / 2 or pi give or take an ulp, which may flip the sign of the
// cosine's 1.5e-8: those get a looser tolerance.
INSTANTIATE_TEST_SUITE_P(
    Points, FastTrigPoint,
    testing::Values(TrigPoint{0.0, 0.0, kPeak, 1e-14}, TrigPoint{0.25, kPeak, kNearZero, 1e-14},
                    TrigPoint{0.5, kNearZero, -kPeak, 1e-14}, TrigPoint{-0.25, -kPeak, 0.0, 1e-14},
                    TrigPoint{0.125, kEighth, kEighth, 3e-8}, TrigPoint{-0.125, -kEighth, kEighth, 3e-8},
                    TrigPoint{0.75, -kPeak, 0.0, 3e-8}, TrigPoint{1.25, kPeak, 0.0, 3e-8},
                    TrigPoint{-1.25, -kPeak, 0.0, 3e-8}, TrigPoint{1.5, 0.0, -kPeak, 3e-8}),
    tarvik::test::PrintedName());

TEST(FastTrig, PeakAndEighthAreOffByTheirKnownAmounts)
{
  // The figures as an engineer would quote them: a peak about 1e-8 short, a zero at pi near -1.5e-8 and
  // an eighth of a period about 7e-4 above the root of one half.
  EXPECT_NEAR(1.0 - kPeak, 1.04e-8, 0.01e-8);
  EXPECT_NEAR(kNearZero, -1.48e-8, 0.01e-8);
  EXPECT_NEAR(DspOld::FastSin(kPi / 4.0) - std::numbers::sqrt2 / 2.0, 7.06e-4, 0.01e-4);
}

TEST(FastTrig, StaysWithinItsErrorOverThreePeriods)
{
  constexpr int kSteps = 300000;
  for (int i = -kSteps; i <= kSteps; ++i)
  {
    const double w = 3.0 * kPi * i / kSteps;
    ASSERT_NEAR(DspOld::FastSin(w), std::sin(w), DspOldTest::FastSinError(w)) << w;
    ASSERT_NEAR(DspOld::FastCos(w), std::cos(w), DspOldTest::FastCosError(w)) << w;
  }
}

TEST(FastTrig, WrapTakesOffExactlyOnePeriod)
{
  constexpr int kSteps = 1000;
  for (int i = -kSteps; i <= kSteps; ++i)
  {
    const double w = 0.999 * kPi * i / kSteps;
    ASSERT_NEAR(DspOld::FastSin(w + 2.0 * kPi), DspOld::FastSin(w), 1e-14) << w;
    ASSERT_NEAR(DspOld::FastSin(w - 2.0 * kPi), DspOld::FastSin(w), 1e-14) << w;
    ASSERT_NEAR(DspOld::FastCos(w + 2.0 * kPi), DspOld::FastCos(w), 1e-14) << w;
    ASSERT_NEAR(DspOld::FastCos(w - 2.0 * kPi), DspOld::FastCos(w), 1e-14) << w;
  }
}

TEST(FastSqrt, PowersOfFourAreExact)
{
  EXPECT_EQ(DspOld::FastSqrt(4.0), 2.0);
  EXPECT_EQ(DspOld::FastSqrt(1.0), 1.0);
  for (int k = -500; k <= 500; ++k)
    ASSERT_EQ(DspOld::FastSqrt(std::ldexp(1.0, 2 * k)), std::ldexp(1.0, k)) << k;
}

TEST(FastSqrt, NeverBelowTheRootAndAtMostItsWorstRatioAbove)
{
  // The worst case is twice a power of four: 2 gives 1.5.
  EXPECT_EQ(DspOld::FastSqrt(2.0), 1.5);
  EXPECT_EQ(DspOld::FastSqrt(0.5), 0.75);
  constexpr int kSteps = 100000;
  for (int i = 0; i <= kSteps; ++i)
  {
    const double x = std::pow(10.0, -300.0 + 600.0 * i / kSteps);
    const double ratio = DspOld::FastSqrt(x) / std::sqrt(x);
    ASSERT_GE(ratio, 1.0 - 1e-15) << x;
    ASSERT_LE(ratio, DspOldTest::kFastSqrtRatio + 1e-15) << x;
  }
}

} // namespace
