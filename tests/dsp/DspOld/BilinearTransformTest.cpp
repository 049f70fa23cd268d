/*
 * Checks the bilinear maps from analog pole-zero layouts to digital ones: low pass, high pass,
 * band pass and band stop. Each map is compared point by point with its defining formula. Each map
 * of a closed-form Butterworth layout is also built into a cascade, and its magnitude is compared
 * with the warped Butterworth formula. The band maps share a BandEdges value that BilinearBandPass
 * or BilinearBandStop fills in and that BandPassValue, BandStopValue and BandStopZerosAtInfinity
 * read afterwards. Further tests cover edge clamping, the choice of the normalisation frequency,
 * and inputs that must leave empty lists.
 */
#include "dsp/DspOld/CascadeLayout.h"
#include "dsp/DspOld/BilinearTransforms.h"
#include "dsp/DspOld/Cascade.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/dsp/DspOld/PoleZeroTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

namespace
{

using DspOldTest::ButterworthAnalogPoles;
using DspOldTest::Complex;
using DspOldTest::FillLayout;
using DspOldTest::kInfinite;
using DspOldTest::MultiStageFilter;

constexpr double kPi = std::numbers::pi;
using LongComplex = std::complex<long double>;

// These cover real, complex, purely imaginary, zero and huge values, so each map meets its awkward
// inputs, including a value whose image is near the limit of the map.
const std::vector<Complex> kAnalogValues = {{-1.0, 0.0},  {-0.3, 0.95}, {-0.3, -0.95}, {0.0, 1.7},
                                            {0.0, -1e30}, {-2.5, 0.0},  {0.0, 0.0},    {-0.05, 3.0}};

// An analog Butterworth low pass of order n (unit edge) in a layout, built from its closed form.
void FillButterworth(DspOld::PoleZeroLayout& analog, int n)
{
  // The n zeros are all at infinity, as for a Butterworth low pass.
  FillLayout(analog, ButterworthAnalogPoles(n), std::vector<Complex>(static_cast<std::size_t>(n), kInfinite));
}

// The order stays at its default; the edge maps read only the rate and cutoff.
DspOld::DesignParams EdgeParams(double cutoff, double rate)
{
  DspOld::DesignParams p;
  p.sampleRate = rate;
  p.cutoffFrequency = cutoff;
  return p;
}

// width is a fraction of the rate: the band spans 2pi·width radians around the centre. Example:
// width 0.02 at 44.1 kHz is 882 Hz.
DspOld::DesignParams BandParams(double centre, double width, double rate, int order = 0)
{
  DspOld::DesignParams p;
  p.order = order;
  p.sampleRate = rate;
  p.centerFrequency = centre;
  p.widthFrequency = width;
  return p;
}

void ExpectNearComplex(Complex got, LongComplex want, double tol, const char* what)
{
  // Large values such as the image of -1e30 are compared relatively, and small ones absolutely.
  const double scale = std::max(1.0, static_cast<double>(std::abs(want)));
  EXPECT_NEAR(got.real(), static_cast<double>(want.real()), tol * scale) << what << " " << want;
  EXPECT_NEAR(got.imag(), static_cast<double>(want.imag()), tol * scale) << what << " " << want;
}

TEST(BilinearMaps, LowAndHighPassFollowTheirDefinitions)
{
  for (const double cutoff : {100.0, 11025.0, 20000.0})
  {
    const DspOld::DesignParams params = EdgeParams(cutoff, 44100.0);
    DspOld::PoleZeroLayoutSpace<8> analog;
    // The trailing 0.0 and 0.25 come back as normalW and normalGain in the checks below.
    FillLayout(analog, kAnalogValues, {kInfinite, {-1.0, 0.5}}, 0.0, 0.25);
    DspOld::PoleZeroLayoutSpace<8> low;
    DspOld::PoleZeroLayoutSpace<8> high;
    DspOld::BilinearLowPass(params, low, analog);
    DspOld::BilinearHighPass(params, high, analog);

    // k is the pre-warp factor tan(pi fc / fs). Example: 11025 Hz at 44.1 kHz gives k = tan(pi/4)
    // = 1, and the pole -1 then maps to z = 0 under the low-pass map.
    const long double k = std::tan(std::numbers::pi_v<long double> * cutoff / 44100.0L);
    ASSERT_EQ(low.poles.count, static_cast<int>(kAnalogValues.size()));
    ASSERT_EQ(high.poles.count, static_cast<int>(kAnalogValues.size()));
    for (std::size_t i = 0; i < kAnalogValues.size(); ++i)
    {
      const LongComplex c(kAnalogValues[i].real(), kAnalogValues[i].imag());
      ExpectNearComplex(low.poles.entries[i], (1.0L + k * c) / (1.0L - k * c), 1e-13, "low pass");
      ExpectNearComplex(high.poles.entries[i], -(1.0L + c / k) / (1.0L - c / k), 1e-13, "high pass");
    }
    // A root at infinity lands exactly on the limit of each map.
    EXPECT_EQ(low.zeros.entries[0], Complex(-1.0, 0.0));
    EXPECT_EQ(high.zeros.entries[0], Complex(1.0, 0.0));
    EXPECT_EQ(low.zeros.count, 2);
    // The low-pass map keeps the normalisation at DC, and the high-pass map moves it to Nyquist.
    // The gain passes through unchanged.
    EXPECT_EQ(low.normalW, 0.0);
    EXPECT_EQ(high.normalW, kPi);
    EXPECT_EQ(low.normalGain, 0.25);
    EXPECT_EQ(high.normalGain, 0.25);
  }
}

struct EdgeCase
{
  int order;
  double cutoff;
  double rate;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
  *os << "order " << c.order << ", " << c.cutoff << " Hz at " << c.rate;
}

const EdgeCase kEdgeCases[] = {{1, 1000.0, 44100.0}, {2, 11025.0, 44100.0}, {3, 50.0, 48000.0},
                               {4, 5000.0, 96000.0}, {5, 18000.0, 44100.0}, {8, 440.0, 44100.0}};

class ButterworthEdgeMaps : public testing::TestWithParam<EdgeCase>
{
};

// The bilinear image of a Butterworth low pass has |H|^2 = 1 / (1 + (tan(w/2) / tan(wc/2))^2n), and its
// high-pass image the same with the ratio inverted.
TEST_P(ButterworthEdgeMaps, MatchTheWarpedButterworthMagnitude)
{
  const EdgeCase c = GetParam();
  const DspOld::DesignParams params = EdgeParams(c.cutoff, c.rate);
  DspOld::PoleZeroLayoutSpace<8> analog;
  FillButterworth(analog, c.order);
  DspOld::PoleZeroLayoutSpace<8> digital;
  MultiStageFilter<4, 1> low;
  MultiStageFilter<4, 1> high;
  DspOld::BilinearLowPass(params, digital, analog);
  DspOld::SetLayout(low, digital);
  // The same digital layout is reused; the high-pass map overwrites the low-pass result.
  DspOld::BilinearHighPass(params, digital, analog);
  DspOld::SetLayout(high, digital);
  EXPECT_EQ(low.GetNumStages(), (c.order + 1) / 2);

  const double corner = 2.0 * kPi * c.cutoff / c.rate;
  EXPECT_NEAR(std::abs(low.Response(corner)), std::sqrt(0.5), 1e-10);
  EXPECT_NEAR(std::abs(high.Response(corner)), std::sqrt(0.5), 1e-10);
  // i runs from 1 to 39, avoiding w = 0 and w = pi, where the ratio is 0 or infinite and the
  // high-pass power would be undefined.
  for (int i = 1; i < 40; ++i)
  {
    const double w = kPi * i / 40.0;
    const double ratio = std::tan(w / 2.0) / std::tan(corner / 2.0);
    const double lowWant = 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * c.order));
    const double highWant = 1.0 / std::sqrt(1.0 + std::pow(ratio, -2.0 * c.order));
    EXPECT_NEAR(std::abs(low.Response(w)), lowWant, 1e-10 + 1e-9 * lowWant) << w;
    EXPECT_NEAR(std::abs(high.Response(w)), highWant, 1e-10 + 1e-9 * highWant) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ButterworthEdgeMaps, testing::ValuesIn(kEdgeCases), tarvik::test::PrintedName());

TEST(BilinearMaps, SecondOrderButterworthAtAQuarterOfTheRateIsOneStage)
{
  DspOld::PoleZeroLayoutSpace<2> analog;
  FillButterworth(analog, 2);
  // This gain must appear as the DC response of the single stage.
  analog.normalGain = 0.8;
  DspOld::PoleZeroLayoutSpace<2> digital;
  DspOld::BilinearLowPass(EdgeParams(12000.0, 48000.0), digital, analog);
  MultiStageFilter<2, 1> filter;
  DspOld::SetLayout(filter, digital);
  ASSERT_EQ(filter.GetNumStages(), 1);
  const DspOld::CascadeStage& s = filter.GetStages()[0];
  // Both zeros at -1 merged in stage 0: (1 + z^-1)^2 times the gain.
  EXPECT_DOUBLE_EQ(s.b1, 2.0 * s.b0);
  EXPECT_DOUBLE_EQ(s.b2, s.b0);
  EXPECT_NEAR(filter.Response(0.0).real(), 0.8, 1e-14);
  EXPECT_NEAR(filter.Response(0.0).imag(), 0.0, 1e-14);
  // At a quarter of the rate the poles sit on the imaginary axis: a1 = 0.
  EXPECT_NEAR(s.a1, 0.0, 1e-15);
}

TEST(BilinearMaps, HighPassOfAFirstOrderPrototypeInvertsTheSignAtNyquist)
{
  DspOld::PoleZeroLayoutSpace<1> analog;
  FillButterworth(analog, 1);
  // The gain is applied at Nyquist, so the response there is 0.5 in magnitude, with a negative
  // sign from the zero at +1.
  analog.normalGain = 0.5;
  DspOld::PoleZeroLayoutSpace<1> digital;
  DspOld::BilinearHighPass(EdgeParams(3000.0, 44100.0), digital, analog);
  MultiStageFilter<1, 1> filter;
  DspOld::SetLayout(filter, digital);
  const DspOld::CascadeStage& s = filter.GetStages()[0];
  // The zero at +1 gives the numerator -1 + z^-1, not 1 - z^-1.
  EXPECT_LT(s.b0, 0.0);
  EXPECT_EQ(s.b1, -s.b0);
  EXPECT_EQ(s.b2, 0.0);
  EXPECT_NEAR(filter.Response(kPi).real(), -0.5, 1e-14);
  EXPECT_NEAR(filter.Response(kPi).imag(), 0.0, 1e-14);
}

struct BandCase
{
  int order;
  double centre;
  double width;
  double rate;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
  *os << "order " << c.order << ", " << c.centre << " Hz, width " << c.width << " at " << c.rate;
}

// Cases include a centre near Nyquist (20 kHz) and a wide band (0.3), which exercise the clamping
// in SetUp.
const BandCase kBandCases[] = {{1, 1000.0, 0.02, 44100.0},  {2, 10000.0, 0.1, 48000.0},
                               {3, 15000.0, 0.05, 48000.0}, {4, 440.0, 0.005, 44100.0},
                               {2, 8000.0, 0.3, 44100.0},   {4, 20000.0, 0.08, 44100.0}};

class ButterworthBandMaps : public testing::TestWithParam<BandCase>
{
protected:
  // The clamped edges, computed from their definition.
  void SetUp() override
  {
    const BandCase c = GetParam();
    // The edges are clamped 1e-8 inside 0 and pi. The upper edge is built from the unclamped lower
    // edge, so it keeps the full width above it.
    lower = std::max(1e-8, 2.0 * kPi * c.centre / c.rate - kPi * c.width);
    upper = std::min(kPi - 1e-8, 2.0 * kPi * c.width + (2.0 * kPi * c.centre / c.rate - kPi * c.width));
    // a is the cosine of the band's centre frequency and b the cotangent of half its width; both
    // feed Omega below.
    a = std::cos((upper + lower) / 2.0) / std::cos((upper - lower) / 2.0);
    b = 1.0 / std::tan((upper - lower) / 2.0);
  }

  // The analog-equivalent frequency of the band-pass map: 0 at the centre, +-1 at the edges.
  double Omega(double w) const { return b * (std::cos(w) - a) / std::sin(w); }

  double lower = 0.0;
  double upper = 0.0;
  double a = 0.0;
  double b = 0.0;
};

TEST_P(ButterworthBandMaps, BandPassPeaksAtTheCentreAndFallsThreeDecibelsAtTheEdges)
{
  const BandCase c = GetParam();
  DspOld::PoleZeroLayoutSpace<4> analog;
  FillButterworth(analog, c.order);
  DspOld::PoleZeroLayoutSpace<8> digital;
  DspOld::BandEdges edges;
  DspOld::BilinearBandPass(edges, BandParams(c.centre, c.width, c.rate), digital, analog);
  ASSERT_EQ(digital.poles.count, 2 * c.order);
  ASSERT_EQ(digital.zeros.count, 2 * c.order);
  // Exact equality holds because the edges come from the same expression as in SetUp.
  EXPECT_EQ(edges.lowerEdge, lower);
  EXPECT_EQ(edges.upperEdge, upper);
  // The band pass is normalised at its centre, acos(a).
  EXPECT_NEAR(std::cos(digital.normalW), a, 1e-12);

  MultiStageFilter<4, 1> filter;
  DspOld::SetLayout(filter, digital);
  // Twice the order in poles gives exactly one stage per prototype order.
  EXPECT_EQ(filter.GetNumStages(), c.order);
  EXPECT_NEAR(std::abs(filter.Response(std::acos(a))), 1.0, 1e-10);
  EXPECT_NEAR(std::abs(filter.Response(lower)), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(std::abs(filter.Response(upper)), std::sqrt(0.5), 1e-9);
  for (int i = 1; i < 60; ++i)
  {
    const double w = kPi * i / 60.0;
    const double want = 1.0 / std::sqrt(1.0 + std::pow(Omega(w), 2.0 * c.order));
    EXPECT_NEAR(std::abs(filter.Response(w)), want, 1e-9) << w;
  }
}

TEST_P(ButterworthBandMaps, BandStopNotchesTheCentreAndFallsThreeDecibelsAtTheEdges)
{
  const BandCase c = GetParam();
  DspOld::PoleZeroLayoutSpace<4> analog;
  FillButterworth(analog, c.order);
  DspOld::PoleZeroLayoutSpace<8> digital;
  DspOld::BandEdges edges;
  // The order is passed here because BandStopZerosAtInfinity reads it below.
  const DspOld::DesignParams params = BandParams(c.centre, c.width, c.rate, c.order);
  DspOld::BilinearBandStop(edges, params, digital, analog);
  ASSERT_EQ(digital.poles.count, 2 * c.order);
  // The normalisation goes to the end of the band farther from the notch: Nyquist when the centre
  // is below a quarter of the rate, otherwise DC.
  EXPECT_EQ(digital.normalW, c.centre / c.rate < 0.25 ? kPi : 0.0);

  // The images of the zeros at infinity are the band-stop zeros at infinity.
  DspOld::PoleZeroLayoutSpace<8> atInfinity;
  DspOld::BandStopZerosAtInfinity(edges, params, atInfinity);
  ASSERT_EQ(atInfinity.zeros.count, 2 * c.order);
  for (int i = 0; i < 2 * c.order; ++i)
  {
    EXPECT_NEAR(std::abs(atInfinity.zeros.entries[i] - digital.zeros.entries[i]), 0.0, 1e-12) << i;
    EXPECT_NEAR(std::abs(digital.zeros.entries[i]), 1.0, 1e-12);
    // A zero on the unit circle with real part a sits at angle acos(a), the notch frequency.
    EXPECT_NEAR(digital.zeros.entries[i].real(), a, 1e-12);
  }

  MultiStageFilter<4, 1> filter;
  DspOld::SetLayout(filter, digital);
  // The tolerance is looser here because the response at the zero's own angle is a difference of
  // nearly equal values.
  EXPECT_NEAR(std::abs(filter.Response(std::acos(a))), 0.0, 1e-7);
  EXPECT_NEAR(std::abs(filter.Response(lower)), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(std::abs(filter.Response(upper)), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(std::abs(filter.Response(0.0)), 1.0, 1e-9);
  EXPECT_NEAR(std::abs(filter.Response(kPi)), 1.0, 1e-9);
  for (int i = 1; i < 60; ++i)
  {
    const double w = kPi * i / 60.0;
    const double power = std::pow(Omega(w), 2.0 * c.order);
    EXPECT_NEAR(std::abs(filter.Response(w)), std::sqrt(power / (1.0 + power)), 1e-9) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, ButterworthBandMaps, testing::ValuesIn(kBandCases), tarvik::test::PrintedName());

TEST(BandMaps, SingleValuesLandOnTheEdgesAndTheCentre)
{
  DspOld::PoleZeroLayoutSpace<1> analog;
  DspOld::PoleZeroLayoutSpace<2> digital;
  DspOld::BandEdges edges;
  // The analog layout is empty; the call is made only to fill the edges for the value functions
  // below.
  DspOld::BilinearBandPass(edges, BandParams(5000.0, 0.1, 44100.0), digital, analog);
  const double l = edges.lowerEdge;
  const double u = edges.upperEdge;
  const double centre = std::acos(std::cos((u + l) / 2.0) / std::cos((u - l) / 2.0));

  // The unit edge j of the prototype's own bilinear image goes to the band edges, its DC 1 to the centre
  // (band pass) or to DC and Nyquist (band stop).
  for (int selector = 0; selector < 2; ++selector)
  {
    const Complex edge = DspOld::BandPassValue(edges, selector, {0.0, 1.0});
    EXPECT_NEAR(std::abs(edge), 1.0, 1e-12);
    const double angle = std::abs(std::arg(edge));
    EXPECT_TRUE(std::abs(angle - l) < 1e-12 || std::abs(angle - u) < 1e-12) << angle;

    const Complex middle = DspOld::BandPassValue(edges, selector, {1.0, 0.0});
    EXPECT_NEAR(std::abs(middle), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(std::arg(middle)), centre, 1e-12);

    const Complex stopEdge = DspOld::BandStopValue(edges, selector, {0.0, 1.0});
    EXPECT_NEAR(std::abs(stopEdge), 1.0, 1e-12);
    const double stopAngle = std::abs(std::arg(stopEdge));
    EXPECT_TRUE(std::abs(stopAngle - l) < 1e-12 || std::abs(stopAngle - u) < 1e-12) << stopAngle;
  }
  // Under the band-stop map, the analog DC maps to z = 1 for selector 0 and to z = -1 for selector
  // 1.
  EXPECT_NEAR(DspOld::BandStopValue(edges, 0, {1.0, 0.0}).real(), 1.0, 1e-14);
  EXPECT_NEAR(DspOld::BandStopValue(edges, 1, {1.0, 0.0}).real(), -1.0, 1e-14);
  // Odd and even selectors pick the two members of the pair, whatever their sign.
  EXPECT_EQ(DspOld::BandPassValue(edges, 3, {0.2, 0.3}), DspOld::BandPassValue(edges, 1, {0.2, 0.3}));
  EXPECT_EQ(DspOld::BandPassValue(edges, -2, {0.2, 0.3}), DspOld::BandPassValue(edges, 0, {0.2, 0.3}));
}

TEST(BandMaps, ZerosAtInfinityGoToBothEndsOfTheBandPass)
{
  DspOld::PoleZeroLayoutSpace<2> analog;
  FillLayout(analog, {{-1.0, 0.0}}, {kInfinite});
  DspOld::PoleZeroLayoutSpace<2> digital;
  DspOld::BandEdges edges;
  DspOld::BilinearBandPass(edges, BandParams(2000.0, 0.05, 44100.0), digital, analog);
  EXPECT_EQ(digital.zeros.entries[0], Complex(-1.0, 0.0));
  // The band-pass map sends an analog zero at infinity to both -1 and +1.
  EXPECT_EQ(digital.zeros.entries[1], Complex(1.0, 0.0));
}

TEST(BandMaps, EdgesAreClampedInsideTheUnitHalfCircle)
{
  struct Case
  {
    double centre;
    double width;
    double wantLower;
    double wantUpper;
  };
  const double rate = 48000.0;
  // π − 1e-8 is 3.141592643589793, the upper clamp for the 23 kHz case. The 12 kHz case is clamped
  // at neither end. A NaN centre leaves the lower edge at its clamp and the upper edge NaN.
  const Case cases[] = {
      // Centre near DC with a wide band: the upper edge keeps the unclamped lower edge's offset.
      {100.0, 0.2, 1e-8, 2.0 * kPi * 0.2 + (2.0 * kPi * 100.0 / rate - kPi * 0.2)},
      {23000.0, 0.1, 2.0 * kPi * 23000.0 / rate - kPi * 0.1, 3.141592643589793},
      {12000.0, 0.1, 2.0 * kPi * 12000.0 / rate - kPi * 0.1,
       2.0 * kPi * 0.1 + (2.0 * kPi * 12000.0 / rate - kPi * 0.1)},
      {std::numeric_limits<double>::quiet_NaN(), 0.1, 1e-8, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& c : cases)
  {
    DspOld::PoleZeroLayoutSpace<1> analog;
    DspOld::PoleZeroLayoutSpace<2> digital;
    DspOld::BandEdges edges;
    DspOld::BilinearBandStop(edges, BandParams(c.centre, c.width, rate), digital, analog);
    EXPECT_EQ(edges.lowerEdge, c.wantLower) << c.centre;
    if (std::isnan(c.wantUpper))
      EXPECT_TRUE(std::isnan(edges.upperEdge));
    else
      EXPECT_EQ(edges.upperEdge, c.wantUpper) << c.centre;
  }
}

TEST(BandMaps, NormalFrequencyFollowsTheCentre)
{
  struct Case
  {
    double analogW;
    double centre;
    bool bandPass;
    double want;
  };
  const double rate = 40000.0;
  // At 40 kHz a quarter of the rate is 10 kHz. In these cases the result is Nyquist for a centre
  // below that and DC from it up, so 9999 and 10000 Hz straddle the boundary.
  const Case cases[] = {
      {kPi, 9999.0, true, kPi},  {kPi, 10000.0, true, 0.0},  {kPi, 3000.0, true, kPi},
      {0.0, 9999.0, false, kPi}, {0.0, 10000.0, false, 0.0}, {kPi, 15000.0, false, 0.0},
  };
  for (const Case& c : cases)
  {
    DspOld::PoleZeroLayoutSpace<1> analog;
    // The analog normalisation frequency varies per case, with unity gain.
    FillLayout(analog, {-1.0}, {kInfinite}, c.analogW, 1.0);
    DspOld::PoleZeroLayoutSpace<2> digital;
    DspOld::BandEdges edges;
    if (c.bandPass)
      DspOld::BilinearBandPass(edges, BandParams(c.centre, 0.01, rate), digital, analog);
    else
      DspOld::BilinearBandStop(edges, BandParams(c.centre, 0.01, rate), digital, analog);
    EXPECT_EQ(digital.normalW, c.want) << c.centre << (c.bandPass ? " band pass" : " band stop");
  }
}

// Inputs without a usable map, or without room for the result, leave empty lists: the cascade built from
// them is a wire, never a filter of non-finite coefficients.
TEST(BilinearMaps, UnusableInputsLeaveEmptyLists)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DspOld::PoleZeroLayoutSpace<4> analog;
  FillButterworth(analog, 3);
  DspOld::PoleZeroLayoutSpace<8> digital;
  DspOld::PoleZeroLayoutSpace<5> tooSmall;
  DspOld::BandEdges edges;
  MultiStageFilter<4, 1> filter;

  // Besides the empty lists, the check builds a cascade from each layout to confirm that it has
  // zero stages.
  auto expectEmpty = [&](const DspOld::PoleZeroLayout& layout, const char* what)
  {
    EXPECT_EQ(layout.poles.count, 0) << what;
    EXPECT_EQ(layout.zeros.count, 0) << what;
    DspOld::SetLayout(filter, layout);
    EXPECT_EQ(filter.GetNumStages(), 0) << what;
  };

  DspOld::BilinearBandPass(edges, BandParams(1000.0, 0.0, 44100.0), digital, analog);
  expectEmpty(digital, "band pass of zero width");
  DspOld::BilinearBandStop(edges, BandParams(1000.0, 0.0, 44100.0), digital, analog);
  expectEmpty(digital, "band stop of zero width");
  DspOld::BilinearBandPass(edges, BandParams(1000.0, -0.01, 44100.0), digital, analog);
  expectEmpty(digital, "band pass of negative width");
  DspOld::BilinearBandStop(edges, BandParams(nan, 0.1, 44100.0), digital, analog);
  expectEmpty(digital, "band stop around no centre");
  // Order 3 needs 6 band entries, one more than tooSmall holds.
  DspOld::BilinearBandPass(edges, BandParams(1000.0, 0.1, 44100.0), tooSmall, analog);
  expectEmpty(tooSmall, "band pass into five entries");
  // At 0 Hz the high-pass map would divide by a pre-warp factor of 0.
  DspOld::BilinearHighPass(EdgeParams(0.0, 44100.0), digital, analog);
  expectEmpty(digital, "high pass at 0 Hz");
  DspOld::BilinearLowPass(EdgeParams(30000.0, 44100.0), digital, analog);
  expectEmpty(digital, "low pass above half the rate");
  DspOld::BilinearLowPass(EdgeParams(1000.0, nan), digital, analog);
  expectEmpty(digital, "low pass at no rate");

  DspOld::PoleZeroLayoutSpace<2> two;
  // Three poles do not fit two entries.
  DspOld::BilinearLowPass(EdgeParams(1000.0, 44100.0), two, analog);
  expectEmpty(two, "low pass into two entries");

  // Zeros at infinity: twice the order must fit, and the band must be usable.
  DspOld::BilinearBandStop(edges, BandParams(1000.0, 0.1, 44100.0, 3), digital, analog);
  DspOld::BandStopZerosAtInfinity(edges, BandParams(1000.0, 0.1, 44100.0, 3), tooSmall);
  EXPECT_EQ(tooSmall.zeros.count, 0);
  DspOld::BandStopZerosAtInfinity(edges, BandParams(1000.0, 0.1, 44100.0, -2), digital);
  EXPECT_EQ(digital.zeros.count, 0);
  // Default-constructed edges stand for an unusable band.
  DspOld::BandStopZerosAtInfinity(DspOld::BandEdges{}, BandParams(1000.0, 0.1, 44100.0, 2), digital);
  EXPECT_EQ(digital.zeros.count, 0);
}

} // namespace
