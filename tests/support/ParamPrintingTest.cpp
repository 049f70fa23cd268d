/*
 * Checks that PrintFields writes name=value pairs, that TestNameOf turns text into valid test-name
 * parts, and that instances named by PrintedName register under those names. PrintTo sits in the
 * same namespace as Shape so that the test library finds it by argument-dependent lookup.
 */
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
struct Shape
{
  int order;
  double rippleDb;
};

void PrintTo(const Shape& s, std::ostream* os)
{
  tarvik::test::PrintFields(*os, "order", s.order, "ripple", s.rippleDb);
}

TEST(ParamPrinting, FieldsAreNamedAndTheNameIsAValidTestName)
{
  EXPECT_EQ(testing::PrintToString(Shape{3, -0.5}), "order=3 ripple=-0.5");
  // From "order=3 ripple=-0.5": each '=' goes, the space becomes '_', '-' becomes 'm' and '.'
  // becomes 'p', giving order3_ripplem0p5.
  EXPECT_EQ(tarvik::test::PrintedName()(testing::TestParamInfo<Shape>(Shape{3, -0.5}, 0)), "order3_ripplem0p5");
}

TEST(ParamPrinting, TestNamesKeepLettersAndDigitsOnly)
{
  struct Case
  {
    const char* text;
    const char* name;
  };
  // Leading and trailing spaces add no '_', since a gap is marked only after a kept character;
  // text with nothing kept becomes "case".
  for (const Case& c : {Case{"half rounds away from zero", "half_rounds_away_from_zero"},
                        Case{"  x  ", "x"}, Case{"", "case"}, Case{"!?", "case"}, Case{"1e-05", "1em05"},
                        Case{"a, b", "a_b"}})
    EXPECT_EQ(tarvik::test::TestNameOf(c.text), c.name) << '"' << c.text << '"';
}

// Instances named by the generator register and run under those names.
class Printed : public testing::TestWithParam<Shape>
{
};

TEST_P(Printed, RunsUnderItsPrintedName)
{
  const std::string expected = tarvik::test::TestNameOf(testing::PrintToString(GetParam()));
  // Parameterized tests are named test name, '/', then the generator's name for the parameter.
  EXPECT_EQ(testing::UnitTest::GetInstance()->current_test_info()->name(), "RunsUnderItsPrintedName/" + expected);
}

// Shape{12, 3.0} prints as "order=12 ripple=3", so its test is named order12_ripple3.
INSTANTIATE_TEST_SUITE_P(Shapes, Printed, testing::Values(Shape{1, 0.5}, Shape{12, 3.0}), tarvik::test::PrintedName());
} // namespace
