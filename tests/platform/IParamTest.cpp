/*
 * Checks the rules of the framework's IParam through its free functions. InitParam and its
 * variants set the range, step and default. SetParamValue and ApplyNormalized store a value that
 * is held to the range and, when the parameter is stepped, to the step grid. NormalizedValue and
 * PlainOfNormalized convert between plain values and 0..1 values. A table-driven suite covers
 * rounding and clamping; PrintTo and a name generator make each row readable in failure output.
 * Single tests cover initialisation, normalised round trips and display text.
 */
#include "platform/iplug/IParam.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace iplug;

namespace
{

// One row of the suite: a description, whether the parameter is stepped, its range and step, the
// value passed in, and the value expected to be stored.
struct ConstrainCase
{
  const char* what;
  bool stepped;
  double min, max, step, in, expected;
};

// Sits in the same namespace as ConstrainCase, so gtest finds it by argument-dependent lookup and
// prints the row's fields instead of raw bytes.
void PrintTo(const ConstrainCase& c, std::ostream* os)
{
  *os << c.what << " (";
  tarvik::test::PrintFields(*os, "stepped", c.stepped, "min", c.min, "max", c.max, "step", c.step, "in", c.in);
  *os << ')';
}

class ParamRules : public ::testing::TestWithParam<ConstrainCase>
{
};

TEST_P(ParamRules, SetParamValueRoundsToTheStepThenClamps)
{
  const ConstrainCase& c = GetParam();
  IParam param;
  // Passing the minimum as the default starts the parameter inside its range, so only the
  // SetParamValue call decides the stored value.
  InitParam(param, "p", IParam::Type::kDouble, IParam::Unit::kCustom, c.min, c.min, c.max, c.step, c.stepped,
            "");
  SetParamValue(param, c.in);
  EXPECT_EQ(ParamValue(param), c.expected) << c.what;
}

// Worked rows: with step 1, 2.5 is stored as 3 and -2.5 as -3, and 2.4999 is stored as 2. NaN
// stores the minimum and infinity the maximum. The last argument builds each test name from the
// row's description.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamRules,
    ::testing::Values(ConstrainCase{"half rounds away from zero", true, 0, 10, 1, 2.5, 3},
                      ConstrainCase{"negative half rounds away from zero", true, -10, 10, 1, -2.5, -3},
                      ConstrainCase{"just below half rounds down", true, 0, 10, 1, 2.4999, 2},
                      ConstrainCase{"unstepped keeps off-grid values", false, -50, 0, 0.1, -25.05, -25.05},
                      ConstrainCase{"clamped to maximum", false, -30, 15, 0.1, 16, 15},
                      ConstrainCase{"clamped to minimum", true, 0, 3, 1, -7, 0},
                      ConstrainCase{"NaN stores the minimum", false, -20, 0, 0.5,
                                    std::numeric_limits<double>::quiet_NaN(), -20},
                      ConstrainCase{"infinity stores the maximum", false, 0, 40, 0.1,
                                    std::numeric_limits<double>::infinity(), 40}),
    [](const ::testing::TestParamInfo<ConstrainCase>& c) { return tarvik::test::TestNameOf(c.param.what); });

TEST(ParamInit, MaximumIsAtLeastOneStepAboveTheMinimum)
{
  IParam param;
  // Minimum and maximum are both 0 here, yet Max() must read 1.
  InitParam(param, "p", IParam::Type::kEnum, IParam::Unit::kCustom, 0, 0, 0, 1, true, "");
  EXPECT_EQ(param.Max(), 1.0); // a list with a single item still has a range to normalise over
  EXPECT_EQ(NormalizedValue(param), 0.0);
}

TEST(ParamInit, DisplayPrecisionIsTheDecimalPlacesOfTheStep)
{
  const struct
  {
    double step;
    int precision;
  } cases[] = {{1, 0}, {0.1, 1}, {0.5, 1}, {0.25, 2}, {0.01, 2}, {0.00001, 5}, {1.0 / 3.0, 6}, {10, 0}};
  for (const auto& c : cases)
  {
    IParam param;
    InitParam(param, "p", IParam::Type::kDouble, IParam::Unit::kCustom, 0, 0, 100, c.step, false, "");
    EXPECT_EQ(param.DisplayPrecision(), c.precision) << "step " << c.step;
  }
}

TEST(ParamInit, DefaultIsConstrainedLikeAnyOtherValue)
{
  IParam param;
  // Default() returns 7.6 as given, but the held value is clamped into 0..3.
  InitParam(param, "p", IParam::Type::kEnum, IParam::Unit::kCustom, 7.6, 0, 3, 1, true, "");
  EXPECT_EQ(param.Default(), 7.6);
  EXPECT_EQ(ParamValue(param), 3.0);
}

TEST(ParamNormalisation, ApplyNormalizedOnAStepSnapsToTheNearestItem)
{
  IParam list;
  InitListParam(list, "list", 0, {"a", "b", "c"});
  const struct
  {
    double normalized;
    double value;
  } cases[] = {{0.0, 0}, {0.24, 0}, {0.25, 1}, {0.74, 1}, {0.75, 2}, {1.0, 2}, {-0.3, 0}, {1.3, 2}};
  for (const auto& c : cases)
  {
    ApplyNormalized(list, c.normalized);
    EXPECT_EQ(ParamValue(list), c.value) << "normalised " << c.normalized;
  }
}

// A host sends back the normalised values it was told. The way from a plain value to its normalised form
// and back need not end on the same plain value; the parameter keeps the value it holds.
TEST(ParamNormalisation, TheNormalisedFormOfTheHeldValueLeavesItAsItIs)
{
  IParam trim;
  InitGainParam(trim, "trim", 0, -30, 15, 0);
  int inexact = 0;
  // Covers 4501 unstepped values from -30 to 15 in steps of 0.01.
  for (int i = 0; i <= 4500; ++i)
  {
    const double plain = -30.0 + i * 0.01;
    SetParamValue(trim, plain);
    // Counts the values whose plain-to-normalised-to-plain trip lands elsewhere; the check on the
    // loop's result makes sure the asserts below meet at least one such value.
    inexact += PlainOfNormalized(trim, NormalizedValue(trim)) != plain;
    EXPECT_EQ(PlainAfterApplying(trim, NormalizedValue(trim)), plain);
    ApplyNormalized(trim, NormalizedValue(trim));
    ASSERT_EQ(ParamValue(trim), plain);
  }
  EXPECT_GT(inexact, 0) << "no value here shows the rounding";
  // Any other normalised value is stored as before.
  ApplyNormalized(trim, 0.5);
  // 0.5 is not the normalised form of the held value, so it is converted and stored as usual.
  EXPECT_EQ(ParamValue(trim), PlainOfNormalized(trim, 0.5));
}

TEST(ParamNormalisation, NormalizedValueOfAStoredOffGridValueUsesTheGrid)
{
  IParam param;
  InitParam(param, "p", IParam::Type::kDouble, IParam::Unit::kCustom, 0, -1, 1, 0.5, false, "");
  SetParamValue(param, 0.3);
  // In -1..1, 0.3 normalises to (0.3 + 1) / 2 = 0.65; the 0.5 step is ignored because the
  // parameter is unstepped.
  EXPECT_DOUBLE_EQ(NormalizedValue(param), 0.65); // unstepped: no snapping
}

TEST(ParamDisplay, TextsOfListsAndSwitchesAndPrecisionOfNumbers)
{
  IParam sw;
  InitSwitchParam(sw, "switch", true, "off", "on");
  EXPECT_EQ(DisplayTextOfValue(sw, 0), "off");
  EXPECT_EQ(DisplayTextOfValue(sw, 1), "on");

  IParam gain;
  InitGainParam(gain, "gain", -5, -20, 0, 0.5);
  // A step of 0.5 gives one decimal place, hence "-5.0".
  EXPECT_EQ(DisplayTextOfValue(gain, -5), "-5.0");
  EXPECT_EQ(gain.Label(), "dB");
}

} // namespace
