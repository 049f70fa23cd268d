/*
 * Checks SetLayout, which turns a pole-zero layout into cascade stages. The tests cover how many
 * stages it uses and that the response equals DigitalProduct of the roots, scaled so its magnitude
 * at normalW is normalGain. They also cover where conjugate pairs and real roots land, how nearly
 * real pairs, malformed or oversized layouts and a non-numeric normal response are handled, and
 * what SetLayout leaves untouched. Layouts are filled through FillLayout. The file also checks
 * that AddPoleFactor and AddZeroFactor stay within their storage and that PoleZeroLayoutSpace
 * copies keep their own root storage.
 */
#include "dsp/DspOld/CascadeLayout.h"
#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/PoleZeroLayout.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/dsp/DspOld/PoleZeroTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using DspOldTest::Complex;
using DspOldTest::DigitalProduct;
using DspOldTest::FillLayout;
using DspOldTest::MultiStageFilter;

constexpr double kPi = std::numbers::pi;

// Each case lists its roots with the conjugates spelled out, together with the angle normalW at
// which the response magnitude must equal normalGain.
struct LayoutCase
{
  std::string name;
  std::vector<Complex> poles;
  std::vector<Complex> zeros;
  double normalW;
  double normalGain;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
  *os << c.name;
}

std::vector<Complex> Pair(double re, double im)
{
  return {{re, im}, {re, -im}};
}

std::vector<Complex> Join(std::initializer_list<std::vector<Complex>> parts)
{
  std::vector<Complex> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The cases vary odd and even counts, the order of pairs and real roots, unequal numbers of poles
// and zeros, a pair within the near-axis threshold, and a layout without zeros.
const LayoutCase kLayoutCases[] = {
    {"third order, real pole first", Join({{0.5}, Pair(0.3, 0.4)}), {-1.0, -1.0, -1.0}, 0.0, 1.0},
    {"third order, pair first", Join({Pair(0.6, 0.6), {-0.2}}), Join({Pair(0.0, 1.0), {1.0}}), kPi, 0.5},
    {"four real roots", {0.9, -0.5, 0.1, 0.7}, {0.3, -0.8, 0.0, 0.95}, 1.3, 2.0},
    {"two pairs and a real pole", Join({Pair(0.7, 0.5), {0.4}, Pair(-0.3, 0.8)}),
     Join({Pair(0.2, 0.97), {-0.6}, Pair(0.6, -0.75)}), 0.0, 0.7},
    {"more zeros than poles", Pair(0.8, 0.1), {-1.0, 0.5, -0.25, 0.9, 0.1}, 2.0, 1.0},
    {"more poles than zeros", Join({Pair(0.2, 0.3), {0.5, -0.5, 0.25}}), {-1.0}, 0.4, 3.0},
    {"pair nearer the axis than the threshold", Join({Pair(0.5, 5e-7), {0.3}}), Pair(-0.9, 4e-7), 0.0, 1.0},
    {"poles only", Join({Pair(0.1, 0.9), {0.6}}), {}, kPi, 1.0},
};

class CascadeLayoutResponse : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(CascadeLayoutResponse, IsTheFactorProductScaledToTheNormalGain)
{
  const LayoutCase& c = GetParam();
  DspOld::PoleZeroLayoutSpace<8> layout;
  FillLayout(layout, c.poles, c.zeros, c.normalW, c.normalGain);
  MultiStageFilter<4, 1> filter;
  DspOld::SetLayout(filter, layout);

  const int poles = static_cast<int>(c.poles.size());
  const int zeros = static_cast<int>(c.zeros.size());
  // A stage holds two poles and two zeros, so the count is the larger half rounded up. For
  // example, two poles and five zeros give max(1, 3) = 3 stages, within the four the filter has.
  EXPECT_EQ(filter.GetNumStages(), std::max((poles + 1) / 2, (zeros + 1) / 2));

  // The scale is positive and real, so the cascade must match the factor product in phase as well
  // as in magnitude, only stretched to normalGain.
  const double scale = c.normalGain / std::abs(DigitalProduct(c.poles, c.zeros, c.normalW));
  EXPECT_NEAR(std::abs(filter.Response(c.normalW)), c.normalGain, 1e-12 * c.normalGain);
  for (const double w : {0.0, 0.05, 0.4, 1.0, 1.7, 2.5, 3.0, kPi})
  {
    const Complex want = scale * DigitalProduct(c.poles, c.zeros, w);
    const Complex got = filter.Response(w);
    // A relative tolerance plus a small floor covers frequencies where the product nearly
    // vanishes.
    EXPECT_NEAR(got.real(), want.real(), 1e-9 * std::abs(want) + 1e-12) << "at " << w;
    EXPECT_NEAR(got.imag(), want.imag(), 1e-9 * std::abs(want) + 1e-12) << "at " << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CascadeLayoutResponse, testing::ValuesIn(kLayoutCases), tarvik::test::PrintedName());

TEST(CascadeLayout, EmptyLayoutLeavesNoStage)
{
  DspOld::PoleZeroLayoutSpace<2> layout;
  MultiStageFilter<3, 1> filter;
  DspOld::SetLayout(filter, layout);
  EXPECT_EQ(filter.GetNumStages(), 0);
  EXPECT_EQ(filter.Response(1.0), Complex(1.0, 0.0));
}

TEST(CascadeLayout, PairsFillStagesFromTheEndAndRealRootsMergeInStageZero)
{
  DspOld::PoleZeroLayoutSpace<4> layout;
  FillLayout(layout, Join({{0.5}, Pair(0.3, 0.4)}), {-1.0, -1.0, -1.0}, 0.0, 1.0);
  MultiStageFilter<2, 1> filter;
  DspOld::SetLayout(filter, layout);
  ASSERT_EQ(filter.GetNumStages(), 2);
  const DspOld::CascadeStage* s = filter.GetStages();

  // The pair in the last stage, the lone real pole in stage 0.
  EXPECT_DOUBLE_EQ(s[1].a1, 0.6);
  EXPECT_DOUBLE_EQ(s[1].a2, -0.25);
  EXPECT_EQ(s[0].a1, 0.5);
  EXPECT_EQ(s[0].a2, 0.0);
  // The first two zeros at -1 merge into (1 + z^-1)^2 and move up; the third stays in stage 0, whose
  // numerator alone carries the gain.
  EXPECT_EQ(s[1].b0, 1.0);
  EXPECT_EQ(s[1].b1, 2.0);
  EXPECT_EQ(s[1].b2, 1.0);
  EXPECT_EQ(s[0].b2, 0.0);
  // A single zero at -1 is g(1 + z^-1), so b0 equals b1 whatever the gain g is.
  EXPECT_EQ(s[0].b0, s[0].b1);
}

TEST(CascadeLayout, APairNearTheAxisIsTwoRealRoots)
{
  struct Case
  {
    double imag;
    double wantA2;
  };
  // Below the threshold the pair merges as two real poles at 0.5: the product loses the imaginary part.
  const Case cases[] = {{5e-7, -0.25}, {-5e-7, -0.25}, {2e-6, -(0.25 + 4e-12)}};
  // At 2e-6 the pair stays complex: a2 = -(0.5^2 + (2e-6)^2) = -(0.25 + 4e-12), while a1 is 2 *
  // 0.5 either way. The threshold therefore lies between 5e-7 and 2e-6.
  for (const Case& c : cases)
  {
    DspOld::PoleZeroLayoutSpace<2> layout;
    FillLayout(layout, {{0.5, c.imag}, {0.5, -c.imag}}, {});
    MultiStageFilter<1, 1> filter;
    DspOld::SetLayout(filter, layout);
    const DspOld::CascadeStage& s = filter.GetStages()[0];
    EXPECT_EQ(s.a1, 1.0) << c.imag;
    EXPECT_EQ(s.a2, c.wantA2) << c.imag;
  }
}

TEST(CascadeLayout, LeavesThePreviousSetAndTheStagesBeyondAlone)
{
  DspOld::PoleZeroLayoutSpace<2> layout;
  FillLayout(layout, Pair(0.5, 0.5), {1.0, -1.0});
  MultiStageFilter<3, 1> filter;
  DspOld::CascadeStage* s = filter.GetStages();
  s[0].prevA1 = 7.0;
  s[0].prevB2 = -3.0;
  s[2].a1 = 9.0;
  // SetLayout writes only the current coefficients of the stages it uses; the previous set and
  // stage 2, beyond the count, keep their marked values.
  DspOld::SetLayout(filter, layout);
  EXPECT_EQ(filter.GetNumStages(), 1);
  EXPECT_EQ(s[0].prevA1, 7.0);
  EXPECT_EQ(s[0].prevB2, -3.0);
  EXPECT_EQ(s[2].a1, 9.0);
}

TEST(CascadeLayout, FaultyLayoutsStayInsideTheStorage)
{
  MultiStageFilter<2, 1> filter;
  DspOld::PoleZeroLayoutSpace<8> layout;

  // Five poles need three stages: the cascade is left with none rather than written past its storage.
  FillLayout(layout, {0.1, 0.2, 0.3, 0.4, 0.5}, {});
  DspOld::SetLayout(filter, layout);
  EXPECT_EQ(filter.GetNumStages(), 0);
  EXPECT_EQ(filter.Response(0.3), Complex(1.0, 0.0));

  // Upper halves without their conjugates: the third finds no free stage and is dropped.
  FillLayout(layout, {{0.1, 0.5}, {0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}}, {});
  // Each upper half is taken as a pair with its conjugate, and pairs fill from the last stage. 0.1
  // + 0.5j goes to stage 1 with a1 = 0.2, 0.2 + 0.5j goes to stage 0 with a1 = 0.4, and nothing is
  // left for the rest.
  DspOld::SetLayout(filter, layout);
  EXPECT_EQ(filter.GetNumStages(), 2);
  EXPECT_DOUBLE_EQ(filter.GetStages()[1].a1, 0.2);
  EXPECT_DOUBLE_EQ(filter.GetStages()[0].a1, 0.4);

  // Negative counts hold no roots.
  layout.poles.count = -3;
  layout.zeros.count = -1;
  DspOld::SetLayout(filter, layout);
  EXPECT_EQ(filter.GetNumStages(), 0);

  // A count beyond the list's own storage reads only what the storage holds.
  DspOld::PoleZeroLayoutSpace<2> small;
  FillLayout(small, {0.5, 0.25}, {});
  // Forty poles are claimed, but the storage holds two, and two poles fit one stage.
  small.poles.count = 40;
  DspOld::SetLayout(filter, small);
  EXPECT_EQ(filter.GetNumStages(), 1);
}

TEST(CascadeLayout, AZeroOnTheNormalFrequencyLeavesTheGainUnscaled)
{
  DspOld::PoleZeroLayoutSpace<2> layout;
  FillLayout(layout, {0.5}, {1.0}, 0.0, 1.0);
  MultiStageFilter<1, 1> filter;
  DspOld::SetLayout(filter, layout);
  const DspOld::CascadeStage& s = filter.GetStages()[0];
  // The zero sits at z = 1, the normal frequency, so the response there is zero and no scale can
  // bring it to normalGain. The stage holds numerator -1 + z^-1, whose root is 1, and the pole 0.5
  // in a1.
  EXPECT_EQ(s.b0, -1.0);
  EXPECT_EQ(s.b1, 1.0);
  EXPECT_EQ(s.b2, 0.0);
  EXPECT_EQ(s.a1, 0.5);
}

// Where the response at the normal frequency is not a number there is no gain to fix, and scaling by it
// would write coefficients that are not numbers either. Such a layout is no filter: the cascade is a wire.
TEST(CascadeLayout, AResponseAtTheNormalFrequencyThatIsNoNumberLeavesAWire)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    const char* what;
    std::vector<Complex> poles;
    std::vector<Complex> zeros;
    double normalW;
  };
  const Case cases[] = {
      {"a pole on its zero on the normal frequency (0/0)", {1.0}, {1.0}, 0.0},
      {"a pole pair on a zero pair, one of each on the normal frequency", {1.0, 0.5}, {1.0, -0.5}, 0.0},
      {"a pole on the normal frequency (x/0)", {1.0}, {0.5}, 0.0},
      {"a pole that is not a number", {nan}, {0.5}, 0.3},
      {"a zero that is not finite", {0.5}, {inf}, 0.3},
  };
  // At normalW = 0 the factors are taken at z = 1. A zero there makes the numerator zero and a
  // pole there makes the denominator zero, so the cases give 0/0, x/0 or a value that is not a
  // number.
  for (const Case& c : cases)
  {
    MultiStageFilter<2, 1> filter;
    DspOld::PoleZeroLayoutSpace<4> layout;
    FillLayout(layout, c.poles, c.zeros, c.normalW, 1.0);
    DspOld::SetLayout(filter, layout);
    EXPECT_EQ(filter.GetNumStages(), 0) << c.what;
    EXPECT_EQ(filter.Response(0.7), Complex(1.0, 0.0)) << c.what;
  }
}

TEST(CascadeLayout, PlacingIntoAStageCountBeyondTheStorageDoesNothing)
{
  DspOld::CascadeSpace<1> cascade;
  // Three stages are claimed but the storage holds one. Both adders refuse, placed stays 0, and
  // stage 0 keeps its zero coefficients.
  cascade.SetNumStages(3);
  int placed = 0;
  DspOld::AddPoleFactor(cascade, placed, 0.5, -0.25);
  DspOld::AddZeroFactor(cascade, placed, 1.0, 2.0, 1.0);
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(cascade.GetStages()[0].a1, 0.0);
  EXPECT_EQ(cascade.GetStages()[0].b1, 0.0);
}

TEST(PoleZeroLayoutSpace, CopiesPointAtTheirOwnRoots)
{
  DspOld::PoleZeroLayoutSpace<3> original;
  FillLayout(original, {0.5, {0.1, 0.2}}, {-1.0}, 1.5, 2.0);
  DspOld::PoleZeroLayoutSpace<3> copy(original);
  // The copy's entries point into its own storage, not the original's. The assignment check below
  // edits the copy and finds the original unchanged.
  EXPECT_NE(copy.poles.entries, original.poles.entries);
  EXPECT_EQ(copy.poles.capacity, 3);
  EXPECT_EQ(copy.poles.count, 2);
  EXPECT_EQ(copy.zeros.count, 1);
  EXPECT_EQ(copy.poles.entries[1], Complex(0.1, 0.2));
  EXPECT_EQ(copy.normalW, 1.5);
  EXPECT_EQ(copy.normalGain, 2.0);

  DspOld::PoleZeroLayoutSpace<3> assigned;
  assigned = original;
  assigned.poles.entries[0] = 9.0;
  EXPECT_EQ(original.poles.entries[0], Complex(0.5, 0.0));
  EXPECT_EQ(assigned.zeros.entries[0], Complex(-1.0, 0.0));
  EXPECT_NE(assigned.zeros.entries, original.zeros.entries);
}

} // namespace
