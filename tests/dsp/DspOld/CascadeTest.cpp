/*
 * Checks Cascade against responses computed independently of the library: pass-through, the
 * product of the stages in use, ScaleGain, SetFirstStage and copies of CascadeSpace.
 * MultiStageFilter supplies the storage, and SectionResponse gives each stage's response from its
 * transfer function.
 */
#include "dsp/DspOld/Cascade.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::MultiStageFilter;
using DspOldTest::SectionResponse;

// Runs from DC through a near-DC point to pi, the Nyquist frequency.
const double kFrequencies[] = {0.0, 0.01, 0.3, 1.0, 2.0, 3.0, std::numbers::pi};

TEST(Cascade, PassThroughRespondsExactlyOne)
{
  MultiStageFilter<3, 1> filter;
  filter.SetStage(0, {0.5, -0.2, 3.0, 1.0, 2.0});
  filter.SetStage(1, {1.1, -0.5, 0.2, 0.4, 0.1});
  filter.SetStage(2, {-0.3, 0.1, 7.0, 0.0, -1.0});
  // Called after nonzero stages are set, so pass-through must override them and give exactly 1 at
  // every frequency.
  filter.SetPassThrough();
  const DspOld::NegatedMagnitude negated(&filter);
  for (const double w : kFrequencies)
  {
    EXPECT_EQ(filter.Response(w), std::complex<double>(1.0, 0.0)) << w;
    EXPECT_EQ(negated(w), -1.0) << w;
  }
}

TEST(Cascade, ResponseIsTheProductOfItsStagesInUse)
{
  const Coefficients stages[] = {
      DspOldTest::CookbookLowShelf(0.01, 9.0, 1.0),
      {1.2, -0.6, 0.3, -0.1, 0.25},
      {-0.4, -0.3, 1.0, 0.5, 0.5},
  };
  MultiStageFilter<3, 1> filter;
  for (int k = 0; k < 3; ++k)
    filter.SetStage(k, stages[k]);

  // Starting at zero covers an empty cascade, whose expected response stays at the initial 1.
  for (int used = 0; used <= 3; ++used)
  {
    filter.SetNumStages(used);
    for (const double w : kFrequencies)
    {
      std::complex<double> want = 1.0;
      for (int k = 0; k < used; ++k)
        want *= SectionResponse(stages[k], w);
      const std::complex<double> got = filter.Response(w);
      // The tolerance is relative to the expected magnitude, so deep notches and large gains are
      // held to the same precision.
      EXPECT_NEAR(got.real(), want.real(), 1e-12 * std::abs(want)) << used << " stages at " << w;
      EXPECT_NEAR(got.imag(), want.imag(), 1e-12 * std::abs(want)) << used << " stages at " << w;
      EXPECT_NEAR(DspOld::NegatedMagnitude(&filter)(w), -std::abs(want), 1e-12 * std::abs(want));
    }
  }
}

TEST(Cascade, ScaleGainScalesOnlyTheFirstNumerator)
{
  MultiStageFilter<2, 1> filter;
  const Coefficients first{0.5, -0.25, 1.0, 2.0, 3.0};
  const Coefficients second{0.1, 0.2, 4.0, 5.0, 6.0};
  filter.SetStage(0, first);
  filter.SetStage(1, second);
  const std::complex<double> before = filter.Response(0.7);
  // The first stage's numerator {1.0, 2.0, 3.0} should become {-0.5, -1.0, -1.5}, so the whole
  // response scales by -0.5 while the poles and the second stage stay put.
  filter.ScaleGain(-0.5);

  const DspOld::CascadeStage* s = filter.GetStages();
  EXPECT_EQ(DspOldTest::CurrentSet(s[0]).b0, -0.5);
  EXPECT_EQ(s[0].b1, -1.0);
  EXPECT_EQ(s[0].b2, -1.5);
  EXPECT_EQ(s[0].a1, first.a1);
  EXPECT_EQ(s[0].a2, first.a2);
  EXPECT_EQ(s[1].b0, second.b0);
  EXPECT_EQ(s[1].b1, second.b1);
  EXPECT_EQ(s[1].b2, second.b2);
  const std::complex<double> after = filter.Response(0.7);
  EXPECT_NEAR(std::abs(after - (-0.5 * before)), 0.0, 1e-12 * std::abs(before));
}

TEST(Cascade, SetFirstStageWritesTheCurrentSetOnly)
{
  MultiStageFilter<2, 1> filter;
  // A marker value in the previous set, which SetFirstStage must leave as it was.
  filter.GetStages()[0].prevA1 = 9.0;
  filter.SetFirstStage(0.1, 0.2, 0.3, 0.4, 0.5);
  const DspOld::CascadeStage& s = filter.GetStages()[0];
  EXPECT_EQ(s.a1, 0.1);
  EXPECT_EQ(s.a2, 0.2);
  EXPECT_EQ(s.b0, 0.3);
  EXPECT_EQ(s.b1, 0.4);
  EXPECT_EQ(s.b2, 0.5);
  EXPECT_EQ(s.prevA1, 9.0);
  // The second stage must stay untouched at zero.
  EXPECT_EQ(filter.GetStages()[1].b0, 0.0);
}

TEST(Cascade, SpaceCopiesPointAtTheirOwnStages)
{
  DspOld::CascadeSpace<4> original;
  original.SetNumStages(3);
  original.SetFirstStage(0.1, 0.2, 0.3, 0.4, 0.5);
  DspOld::CascadeSpace<4> copy(original);
  EXPECT_EQ(copy.GetCapacity(), 4);
  EXPECT_EQ(copy.GetNumStages(), 3);
  // A copy must own its storage rather than point into the original's.
  EXPECT_NE(copy.GetStages(), original.GetStages());
  EXPECT_EQ(copy.GetStages()[0].b2, 0.5);

  DspOld::CascadeSpace<4> assigned;
  assigned = original;
  // Writing the assigned copy must not reach the original, which the next line checks.
  assigned.SetFirstStage(1.0, 1.0, 1.0, 1.0, 1.0);
  EXPECT_EQ(original.GetStages()[0].a1, 0.1);
  EXPECT_EQ(assigned.GetNumStages(), 3);
  EXPECT_EQ(&assigned.GetCascade(), static_cast<DspOld::Cascade*>(&assigned));
}

} // namespace
