/*
 * Checks six cookbook biquad designs (low-pass, high-pass, skirt and peak band-pass, band-stop,
 * all-pass) through their Setup, SetupFast and SetupTrig entry points. The parameterised suite
 * crosses every design in kDesigns with every corner in kCorners. Each case checks three things:
 * the closed-form gains at 0 Hz, Nyquist and w0; the bilinear image of the design's analog
 * prototype; and the published coefficient formulas, within the tolerance the fast sine and cosine
 * allow. A separate test seeds each stage's previous coefficient set and confirms that designing
 * writes only the current set and keeps one stage.
 */
#include "dsp/DspOld/BiquadCookbook.h"

#include "tests/dsp/DspOld/DesignTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::Complex;
using DspOldTest::FromPublishedForm;
using DspOldTest::SectionResponse;

constexpr double kPi = std::numbers::pi;

// Each helper designs on a fresh object and returns only its current coefficient set, so the table
// below can hold the three entry points as plain function pointers.
template <typename Design> Coefficients Exact(double frequency, double q)
{
  Design d;
  d.Setup(frequency, q);
  return DspOldTest::CurrentOf(d);
}

template <typename Design> Coefficients Fast(double frequency, double q)
{
  Design d;
  d.SetupFast(frequency, q);
  return DspOldTest::CurrentOf(d);
}

template <typename Design> Coefficients Trig(double sn, double cs, double q)
{
  Design d;
  d.SetupTrig(sn, cs, q);
  return DspOldTest::CurrentOf(d);
}

// One cookbook design: its three ways in, the cookbook's published coefficients for a given sine and
// cosine, its analog prototype (s normalised to the corner or centre) and its magnitude at 0 Hz, at the
// Nyquist frequency and at w0.
struct CookbookDesign
{
  const char* name;
  Coefficients (*exact)(double frequency, double q);
  Coefficients (*fast)(double frequency, double q);
  Coefficients (*trig)(double sn, double cs, double q);
  Coefficients (*published)(double sn, double cs, double q);
  Complex (*prototype)(Complex s, double q);
  double atDc;
  double atNyquist;
  double (*atCentre)(double q);
};

// Cookbook alpha, sin(w0) / (2q): at w0 = pi/2 (sn = 1) with q = 0.5 it is 1.
double Alpha(double sn, double q)
{
  return sn / (2.0 * q);
}

// Shared analog denominator. At the unit frequency s = j it reduces to j/q, which fixes the
// atCentre entries: low-pass |1/(j/q)| = q, peak band-pass (j/q)/(j/q) = 1, band-stop numerator
// j*j + 1 = 0, all-pass |(-j/q)/(j/q)| = 1.
Complex Denominator(Complex s, double q)
{
  return s * s + s / q + 1.0;
}

// The atDc and atNyquist entries are each prototype at s = 0 and as s grows without bound, since
// the bilinear map sends 0 Hz to s = 0 and Nyquist to infinity.
const CookbookDesign kDesigns[] = {
    {"LowPass", Exact<DspOld::BiquadLp>, Fast<DspOld::BiquadLp>, Trig<DspOld::BiquadLp>,
     [](double sn, double cs, double q)
     {
       return FromPublishedForm((1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + Alpha(sn, q), -2 * cs,
                                1 - Alpha(sn, q));
     },
     [](Complex s, double q) { return 1.0 / Denominator(s, q); }, 1.0, 0.0, [](double q) { return q; }},
    {"HighPass", Exact<DspOld::BiquadHp>, Fast<DspOld::BiquadHp>, Trig<DspOld::BiquadHp>,
     [](double sn, double cs, double q)
     {
       return FromPublishedForm((1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + Alpha(sn, q), -2 * cs,
                                1 - Alpha(sn, q));
     },
     [](Complex s, double q) { return s * s / Denominator(s, q); }, 0.0, 1.0, [](double q) { return q; }},
    {"BandPassSkirt", Exact<DspOld::BiquadBpSkirt>, Fast<DspOld::BiquadBpSkirt>, Trig<DspOld::BiquadBpSkirt>,
     [](double sn, double cs, double q)
     { return FromPublishedForm(sn / 2, 0, -sn / 2, 1 + Alpha(sn, q), -2 * cs, 1 - Alpha(sn, q)); },
     [](Complex s, double q) { return s / Denominator(s, q); }, 0.0, 0.0, [](double q) { return q; }},
    {"BandPassPeak", Exact<DspOld::BiquadBpPeak>, Fast<DspOld::BiquadBpPeak>, Trig<DspOld::BiquadBpPeak>,
     [](double sn, double cs, double q) {
       return FromPublishedForm(Alpha(sn, q), 0, -Alpha(sn, q), 1 + Alpha(sn, q), -2 * cs, 1 - Alpha(sn, q));
     },
     [](Complex s, double q) { return (s / q) / Denominator(s, q); }, 0.0, 0.0, [](double) { return 1.0; }},
    {"BandStop", Exact<DspOld::BiquadBs>, Fast<DspOld::BiquadBs>, Trig<DspOld::BiquadBs>,
     [](double sn, double cs, double q)
     { return FromPublishedForm(1, -2 * cs, 1, 1 + Alpha(sn, q), -2 * cs, 1 - Alpha(sn, q)); },
     [](Complex s, double q) { return (s * s + 1.0) / Denominator(s, q); }, 1.0, 1.0,
     [](double) { return 0.0; }},
    {"AllPass", Exact<DspOld::BiquadAp>, Fast<DspOld::BiquadAp>, Trig<DspOld::BiquadAp>,
     [](double sn, double cs, double q)
     {
       return FromPublishedForm(1 - Alpha(sn, q), -2 * cs, 1 + Alpha(sn, q), 1 + Alpha(sn, q), -2 * cs,
                                1 - Alpha(sn, q));
     },
     [](Complex s, double q) { return (s * s - s / q + 1.0) / Denominator(s, q); }, 1.0, 1.0,
     [](double) { return 1.0; }},
};

struct Corner
{
  double frequency;
  double q;
};

void PrintTo(const CookbookDesign& d, std::ostream* os)
{
  *os << d.name;
}

void PrintTo(const Corner& c, std::ostream* os)
{
  tarvik::test::PrintFields(*os, "f", c.frequency, "q", c.q);
}

const Corner kCorners[] = {
    {0.001, std::numbers::sqrt2 / 2.0},
    {0.02, 0.5},
    {0.1, 2.0},
    {0.25, std::numbers::sqrt2 / 2.0},
    {0.4, 5.0},
    {0.49, 1.0},
    {1000.0 / 44100.0, 0.3},
};

using CookbookParam = std::tuple<CookbookDesign, Corner>;

class CookbookDesigns : public testing::TestWithParam<CookbookParam>
{
protected:
  const CookbookDesign& design = std::get<0>(GetParam());
  const Corner corner = std::get<1>(GetParam());
  // Frequencies are in cycles per sample, so f = 0.25 gives w0 = pi/2 and f = 0.49 gives w0 close
  // to pi.
  const double w0 = 2.0 * kPi * corner.frequency;
};

TEST_P(CookbookDesigns, ExactHasTheClosedFormGainsAtDcNyquistAndCentre)
{
  const Coefficients c = design.exact(corner.frequency, corner.q);
  // The tolerance grows with q because the low-pass, high-pass and skirt gains at w0 equal q, up
  // to 5 for the 0.4 corner.
  const double tol = 1e-10 * (1.0 + corner.q);
  EXPECT_NEAR(std::abs(SectionResponse(c, 0.0)), design.atDc, tol);
  EXPECT_NEAR(std::abs(SectionResponse(c, kPi)), design.atNyquist, tol);
  EXPECT_NEAR(std::abs(SectionResponse(c, w0)), design.atCentre(corner.q), tol);
}

// The cookbook designs are the bilinear transform of their analog prototypes with the unit frequency
// mapped onto w0, so the whole response, phase included, follows from the prototype.
TEST_P(CookbookDesigns, ExactFollowsItsAnalogPrototypeEverywhere)
{
  const Coefficients c = design.exact(corner.frequency, corner.q);
  for (const double w : {w0, 0.5 * w0, 1.5 * w0, 0.01, 0.3, 1.0, 2.0, 3.0})
  {
    // Frequencies at or above Nyquist are skipped: 1.5 * w0 passes pi once f exceeds 1/3, as it
    // does for the 0.4 and 0.49 corners.
    if (w >= kPi)
      continue;
    const Complex want =
        DspOldTest::ThroughBilinear([&](Complex s) { return design.prototype(s, corner.q); }, w, w0);
    const Complex got = SectionResponse(c, w);
    EXPECT_NEAR(std::abs(got - want), 0.0, 1e-9 * (1.0 + std::abs(want))) << "w " << w;
  }
}

TEST_P(CookbookDesigns, FastStaysWithinTheErrorOfItsSineAndCosine)
{
  const Coefficients c = design.fast(corner.frequency, corner.q);
  // This lambda drops its third argument, and these designs have nothing for it to scale, so the
  // ratio passed below is 1.0.
  const auto published = [&](double sn, double cs, double) { return design.published(sn, cs, corner.q); };
  for (const double w : {0.0, kPi, w0})
  {
    const double tol = DspOldTest::FastDesignTolerance(published, w0, 1.0, w);
    // The reference uses the exact sine and cosine, so any difference left is the fast path's own
    // approximation error.
    const double want = std::abs(SectionResponse(design.published(std::sin(w0), std::cos(w0), corner.q), w));
    EXPECT_NEAR(std::abs(SectionResponse(c, w)), want, tol) << "w " << w;
  }
}

TEST_P(CookbookDesigns, TrigTakesSineThenCosineAndAgreesWithTheExactDesign)
{
  const Coefficients want = design.exact(corner.frequency, corner.q);
  const Coefficients got = design.trig(std::sin(w0), std::cos(w0), corner.q);
  // Denominator terms stay bounded and are compared absolutely; numerator terms are judged against
  // their own size.
  const double tol = 1e-15 * (1.0 + std::abs(want.b0) + std::abs(want.b1) + std::abs(want.b2));
  EXPECT_NEAR(got.a1, want.a1, 1e-15);
  EXPECT_NEAR(got.a2, want.a2, 1e-15);
  EXPECT_NEAR(got.b0, want.b0, tol);
  EXPECT_NEAR(got.b1, want.b1, tol);
  EXPECT_NEAR(got.b2, want.b2, tol);
}

INSTANTIATE_TEST_SUITE_P(Designs, CookbookDesigns,
                         testing::Combine(testing::ValuesIn(kDesigns), testing::ValuesIn(kCorners)),
                         tarvik::test::PrintedName());

// Designing touches only the current set: the two-channel runner's previous set, and the stage count of
// a single biquad, stay as they were.
TEST(CookbookDesign, WritesOnlyTheCurrentSet)
{
  DspOld::BiquadLp lp;
  DspOld::BiquadHp hp;
  DspOld::BiquadBpSkirt skirt;
  DspOld::BiquadBpPeak peak;
  DspOld::BiquadBs bs;
  DspOld::BiquadAp ap;
  DspOld::Biquad* all[] = {&lp, &hp, &skirt, &peak, &bs, &ap};
  for (DspOld::Biquad* b : all)
  {
    DspOld::CascadeStage& s = b->GetStages()[0];
    // Distinct nonzero values, so any overwrite, including one to zero, shows up below.
    s.prevA1 = 0.1;
    s.prevA2 = 0.2;
    s.prevB0 = 0.3;
    s.prevB1 = 0.4;
    s.prevB2 = 0.5;
  }
  // The six objects use the three entry points twice each, so every way in is checked against the
  // previous set.
  lp.Setup(0.1, 0.7);
  hp.SetupFast(0.1, 0.7);
  skirt.SetupTrig(0.5, 0.8, 0.7);
  peak.Setup(0.2, 2.0);
  bs.SetupFast(0.3, 1.0);
  ap.SetupTrig(0.6, -0.8, 3.0);
  for (const DspOld::Biquad* b : all)
  {
    const DspOld::CascadeStage& s = b->GetStages()[0];
    // Designing must not add stages: a single biquad keeps exactly one.
    EXPECT_EQ(b->GetNumStages(), 1);
    EXPECT_EQ(s.prevA1, 0.1);
    EXPECT_EQ(s.prevA2, 0.2);
    EXPECT_EQ(s.prevB0, 0.3);
    EXPECT_EQ(s.prevB1, 0.4);
    EXPECT_EQ(s.prevB2, 0.5);
    // The current set is checked only for being finite, because its values are covered by the
    // parameterised tests.
    EXPECT_TRUE(std::isfinite(s.a1) && std::isfinite(s.a2) && std::isfinite(s.b0) && std::isfinite(s.b1) &&
                std::isfinite(s.b2));
  }
}

} // namespace
