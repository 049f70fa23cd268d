#include "dsp/DspOld/BiquadLs.h"
#include "dsp/DspOld/BiquadPeak.h"
#include "dsp/DspOld/BiquadShelf.h"
#include "dsp/DspOld/FastMath.h"

#include "tests/dsp/DspOld/DesignTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using DspOldTest::Coefficients;
using DspOldTest::Complex;
using DspOldTest::CurrentOf;
using DspOldTest::FromPublishedForm;
using DspOldTest::SectionResponse;

constexpr double kPi = std::numbers::pi;
constexpr double kLn2 = std::numbers::ln2;

// A design's user terms: width is the shelf slope S, the peaking q or the peaking bandwidth in octaves.
struct Setting
{
  double frequency;
  double gainDb;
  double width;
};

double Amplitude(const Setting& s)
{
  return std::pow(10.0, s.gainDb / 40.0);
}

double CentreOf(const Setting& s)
{
  return 2.0 * kPi * s.frequency;
}

// The cookbook's shelf term: 1 / Q of the shelf prototype.
double ShelfInverseQ(double a, double slope)
{
  return std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
}

// The cookbook's alpha for a bandwidth in octaves, with the bilinear transform's w0 / sin(w0).
double BandwidthAlpha(double sn, double w0, double octaves)
{
  return sn * std::sinh(kLn2 / 2.0 * octaves * w0 / sn);
}

// One gain design: its exact and fast ways in, the cookbook's published coefficients for a given sine and
// cosine (betaScale multiplies the shelves' beta), its analog prototype with its Q, and its magnitudes at
// 0 Hz, the Nyquist frequency and w0 as functions of A.
struct GainDesign
{
  const char* name;
  Coefficients (*exact)(const Setting&);
  Coefficients (*fast)(const Setting&);
  Coefficients (*published)(double sn, double cs, const Setting&, double betaScale);
  double betaRatio;
  double (*prototypeQ)(const Setting&);
  Complex (*prototype)(Complex s, double a, double q);
  double (*atDc)(double a);
  double (*atNyquist)(double a);
  double (*atCentre)(double a);
  std::vector<Setting> settings;
};

Coefficients PublishedLowShelf(double sn, double cs, const Setting& s, double betaScale)
{
  const double A = Amplitude(s);
  const double beta = std::sqrt(A) * sn * ShelfInverseQ(A, s.width) * betaScale;
  return FromPublishedForm(A * ((A + 1) - (A - 1) * cs + beta), 2 * A * ((A - 1) - (A + 1) * cs),
                           A * ((A + 1) - (A - 1) * cs - beta), (A + 1) + (A - 1) * cs + beta,
                           -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - beta);
}

Coefficients PublishedHighShelf(double sn, double cs, const Setting& s, double betaScale)
{
  const double A = Amplitude(s);
  const double beta = std::sqrt(A) * sn * ShelfInverseQ(A, s.width) * betaScale;
  return FromPublishedForm(A * ((A + 1) + (A - 1) * cs + beta), -2 * A * ((A - 1) + (A + 1) * cs),
                           A * ((A + 1) + (A - 1) * cs - beta), (A + 1) - (A - 1) * cs + beta,
                           2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - beta);
}

Coefficients PublishedPeak(double cs, double alpha, double A)
{
  return FromPublishedForm(1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A);
}

const double kShelfBetaRatio = DspOldTest::kFastSqrtRatio * DspOldTest::kFastSqrtRatio;

const std::vector<Setting> kShelfSettings = {
    {0.01, 6.0, 1.0},  {0.1, -12.0, 0.5}, {0.25, 18.0, 1.0}, {0.4, -3.0, 0.8}, {120.0 / 44100.0, 10.0, 1.4},
    {0.02, 24.0, 0.3},
};

// Runs one way into a design on a fresh object.
template <typename Design, void (Design::*Way)(double, double, double)> Coefficients Run(const Setting& s)
{
  Design d;
  (d.*Way)(s.frequency, s.gainDb, s.width);
  return CurrentOf(d);
}

Coefficients PublishedPeakQ(double sn, double cs, const Setting& s, double)
{
  return PublishedPeak(cs, sn / (2.0 * s.width), Amplitude(s));
}

Coefficients PublishedPeakBandwidth(double sn, double cs, const Setting& s, double)
{
  return PublishedPeak(cs, BandwidthAlpha(sn, CentreOf(s), s.width), Amplitude(s));
}

double ShelfQ(const Setting& s)
{
  return 1.0 / ShelfInverseQ(Amplitude(s), s.width);
}

double PeakQ(const Setting& s)
{
  return s.width;
}

double BandwidthQ(const Setting& s)
{
  const double w0 = CentreOf(s);
  return 1.0 / (2.0 * std::sinh(kLn2 / 2.0 * s.width * w0 / std::sin(w0)));
}

// The cookbook's analog prototypes.
Complex LowShelfPrototype(Complex s, double a, double q)
{
  const double k = std::sqrt(a) / q;
  return a * (s * s + k * s + a) / (a * s * s + k * s + 1.0);
}

Complex HighShelfPrototype(Complex s, double a, double q)
{
  const double k = std::sqrt(a) / q;
  return a * (a * s * s + k * s + 1.0) / (s * s + k * s + a);
}

Complex PeakPrototype(Complex s, double a, double q)
{
  return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
}

double Unity(double)
{
  return 1.0;
}

double Linear(double a)
{
  return a;
}

double Squared(double a)
{
  return a * a;
}

using DspOld::BiquadHs;
using DspOld::BiquadLs;
using DspOld::BiquadPk;

const GainDesign kDesigns[] = {
    {"LowShelf", Run<BiquadLs, &BiquadLs::Setup>, Run<BiquadLs, &BiquadLs::SetupFast>, PublishedLowShelf,
     kShelfBetaRatio, ShelfQ, LowShelfPrototype, Squared, Unity, Linear, kShelfSettings},
    {"HighShelf", Run<BiquadHs, &BiquadHs::Setup>, Run<BiquadHs, &BiquadHs::SetupFast>, PublishedHighShelf,
     kShelfBetaRatio, ShelfQ, HighShelfPrototype, Unity, Squared, Linear, kShelfSettings},
    {"PeakQ",
     Run<BiquadPk, &BiquadPk::Setup>,
     Run<BiquadPk, &BiquadPk::SetupFast>,
     PublishedPeakQ,
     1.0,
     PeakQ,
     PeakPrototype,
     Unity,
     Unity,
     Squared,
     {{0.01, 6.0, 0.7},
      {0.1, -12.0, 2.0},
      {0.25, 18.0, 5.0},
      {0.4, -3.0, 0.5},
      {1000.0 / 48000.0, 9.0, 1.41}}},
    {"PeakBandwidth",
     Run<BiquadPk, &BiquadPk::SetupBandwidth>,
     Run<BiquadPk, &BiquadPk::SetupBandwidthFast>,
     PublishedPeakBandwidth,
     1.0,
     BandwidthQ,
     PeakPrototype,
     Unity,
     Unity,
     Squared,
     {{0.01, 6.0, 1.0},
      {0.1, -12.0, 0.3},
      {0.25, 18.0, 2.0},
      {0.4, -3.0, 0.5},
      {1000.0 / 48000.0, 9.0, 1.0}}},
};

struct GainParam
{
  const GainDesign* design;
  Setting setting;
};

void PrintTo(const GainParam& p, std::ostream* os)
{
  *os << p.design->name << " f " << p.setting.frequency << ", " << p.setting.gainDb << " dB, width "
      << p.setting.width;
}

std::vector<GainParam> AllGainParams()
{
  std::vector<GainParam> params;
  for (const GainDesign& d : kDesigns)
    for (const Setting& s : d.settings)
      params.push_back({&d, s});
  return params;
}

class GainDesigns : public testing::TestWithParam<GainParam>
{
protected:
  const GainDesign& design = *GetParam().design;
  const Setting setting = GetParam().setting;
  const double a = Amplitude(setting);
  const double w0 = CentreOf(setting);
};

TEST_P(GainDesigns, ExactHasTheClosedFormGainsAtDcNyquistAndCentre)
{
  const Coefficients c = design.exact(setting);
  EXPECT_NEAR(std::abs(SectionResponse(c, 0.0)), design.atDc(a), 1e-10 * design.atDc(a));
  EXPECT_NEAR(std::abs(SectionResponse(c, kPi)), design.atNyquist(a), 1e-10 * design.atNyquist(a));
  EXPECT_NEAR(std::abs(SectionResponse(c, w0)), design.atCentre(a), 1e-10 * design.atCentre(a));
}

TEST_P(GainDesigns, ExactFollowsItsAnalogPrototypeEverywhere)
{
  const Coefficients c = design.exact(setting);
  const double q = design.prototypeQ(setting);
  for (const double w : {w0, 0.5 * w0, 1.5 * w0, 0.01, 0.3, 1.0, 2.0, 3.0})
  {
    if (w >= kPi)
      continue;
    const Complex want =
        DspOldTest::ThroughBilinear([&](Complex s) { return design.prototype(s, a, q); }, w, w0);
    EXPECT_NEAR(std::abs(SectionResponse(c, w) - want), 0.0, 1e-9 * std::abs(want)) << "w " << w;
  }
}

// The fast shelves are also judged with their beta up to FastSqrt's worst ratio too large, twice over.
TEST_P(GainDesigns, FastStaysWithinTheErrorOfItsApproximations)
{
  const Coefficients c = design.fast(setting);
  const auto published = [&](double sn, double cs, double betaScale)
  { return design.published(sn, cs, setting, betaScale); };
  for (const double w : {0.0, kPi, w0})
  {
    const double want = std::abs(SectionResponse(published(std::sin(w0), std::cos(w0), 1.0), w));
    const double tol = DspOldTest::FastDesignTolerance(published, w0, design.betaRatio, w);
    EXPECT_NEAR(std::abs(SectionResponse(c, w)), want, tol) << "w " << w;
  }
}

std::string GainName(const testing::TestParamInfo<GainParam>& info)
{
  return std::string(info.param.design->name) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Designs, GainDesigns, testing::ValuesIn(AllGainParams()), GainName);

using Way = std::function<Coefficients(double frequency)>;

// A fresh design of the given type, set up for a frequency by setup(design, frequency).
template <typename Design, typename Setup> Way Designed(Setup setup)
{
  return [setup](double frequency)
  {
    Design d;
    setup(d, frequency);
    return CurrentOf(d);
  };
}

double CosineOf(double frequency)
{
  return std::cos(2.0 * kPi * frequency);
}

// At 0 dB every way into every design gives a numerator equal to its denominator.
TEST(GainDesign, ZeroDbIsAWireInEveryVariant)
{
  const std::vector<std::pair<const char*, Way>> ways = {
      {"LowShelf", Designed<BiquadLs>([](BiquadLs& d, double f) { d.Setup(f, 0.0, 0.9); })},
      {"LowShelfFast", Designed<BiquadLs>([](BiquadLs& d, double f) { d.SetupFast(f, 0.0, 0.9); })},
      {"LowShelfTrig", Designed<BiquadLs>([](BiquadLs& d, double f) { d.SetupTrig(CosineOf(f), 1.0, 0.7); })},
      {"HighShelf", Designed<BiquadHs>([](BiquadHs& d, double f) { d.Setup(f, 0.0, 0.9); })},
      {"HighShelfFast", Designed<BiquadHs>([](BiquadHs& d, double f) { d.SetupFast(f, 0.0, 0.9); })},
      {"HighShelfTrig",
       Designed<BiquadHs>([](BiquadHs& d, double f) { d.SetupTrig(CosineOf(f), 1.0, 0.7); })},
      {"Peak", Designed<BiquadPk>([](BiquadPk& d, double f) { d.Setup(f, 0.0, 1.3); })},
      {"PeakFast", Designed<BiquadPk>([](BiquadPk& d, double f) { d.SetupFast(f, 0.0, 1.3); })},
      {"PeakBandwidth", Designed<BiquadPk>([](BiquadPk& d, double f) { d.SetupBandwidth(f, 0.0, 0.7); })},
      {"PeakBandwidthFast",
       Designed<BiquadPk>([](BiquadPk& d, double f) { d.SetupBandwidthFast(f, 0.0, 0.7); })},
      {"PeakTrig",
       Designed<BiquadPk>([](BiquadPk& d, double f) { d.SetupTrig(0.0, CosineOf(f), 0.3, 1.0); })},
  };
  for (const auto& [name, way] : ways)
    for (const double f : {0.01, 0.2, 0.45})
    {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(f));
      const Coefficients c = way(f);
      EXPECT_NEAR(c.b0, 1.0, 1e-15);
      EXPECT_NEAR(c.b1, -c.a1, 1e-15);
      EXPECT_NEAR(c.b2, -c.a2, 1e-15);
    }
}

void ExpectSameCoefficients(const Coefficients& got, const Coefficients& want, double relative)
{
  const double scale = 1.0 + std::abs(want.b0) + std::abs(want.b1) + std::abs(want.b2);
  EXPECT_NEAR(got.a1, want.a1, relative);
  EXPECT_NEAR(got.a2, want.a2, relative);
  EXPECT_NEAR(got.b0, want.b0, relative * scale);
  EXPECT_NEAR(got.b1, want.b1, relative * scale);
  EXPECT_NEAR(got.b2, want.b2, relative * scale);
}

// The shelves' SetupTrig takes cos(w0), A and beta = 2 sqrt(A) alpha, in that order.
TEST(GainDesign, ShelfTrigTakesCosineAmplitudeAndBeta)
{
  for (const Setting& s : kShelfSettings)
  {
    SCOPED_TRACE(s.frequency);
    const double A = Amplitude(s);
    const double w0 = CentreOf(s);
    const double beta = std::sqrt(A) * std::sin(w0) * ShelfInverseQ(A, s.width);

    DspOld::BiquadLs low;
    DspOld::BiquadLs lowTrig;
    low.Setup(s.frequency, s.gainDb, s.width);
    lowTrig.SetupTrig(std::cos(w0), A, beta);
    ExpectSameCoefficients(CurrentOf(lowTrig), CurrentOf(low), 1e-14);

    DspOld::BiquadHs high;
    DspOld::BiquadHs highTrig;
    high.Setup(s.frequency, s.gainDb, s.width);
    highTrig.SetupTrig(std::cos(w0), A, beta);
    ExpectSameCoefficients(CurrentOf(highTrig), CurrentOf(high), 1e-14);
  }
}

// With A = 2 and slope 1 both of a fast shelf's square roots take FastSqrt's worst case, 1.5 for sqrt(2),
// so its beta is 2.25 where the exact beta is 2. At a quarter of the sample rate the fast sine and cosine
// are within 2e-8 of 1 and 0, which leaves the square roots as the only difference.
TEST(GainDesign, FastShelvesTakeTheirSquareRootsFromFastSqrt)
{
  const Setting s{0.25, 40.0 * std::log10(2.0), 1.0};
  const double fastBeta = 1.5 * 1.5;
  const double exactBeta = 2.0;
  const double betaScale = fastBeta / exactBeta;

  DspOld::BiquadLs low;
  low.SetupFast(s.frequency, s.gainDb, s.width);
  ExpectSameCoefficients(CurrentOf(low), PublishedLowShelf(1.0, 0.0, s, betaScale), 1e-7);

  DspOld::BiquadHs high;
  high.SetupFast(s.frequency, s.gainDb, s.width);
  ExpectSameCoefficients(CurrentOf(high), PublishedHighShelf(1.0, 0.0, s, betaScale), 1e-7);
}

// The peaking SetupTrig needs no sine once it has alpha: even a NaN there changes nothing.
TEST(GainDesign, PeakTrigNeedsNoSine)
{
  const Setting s{0.1, -12.0, 2.0};
  const double w0 = CentreOf(s);
  DspOld::BiquadPk byQ;
  DspOld::BiquadPk byTrig;
  byQ.Setup(s.frequency, s.gainDb, s.width);
  byTrig.SetupTrig(std::numeric_limits<double>::quiet_NaN(), std::cos(w0), std::sin(w0) / (2.0 * s.width),
                   Amplitude(s));
  ExpectSameCoefficients(CurrentOf(byTrig), CurrentOf(byQ), 1e-15);
}

// A q and a bandwidth that describe the same width give the same filter, in the exact and in the fast
// variants.
TEST(GainDesign, PeakBandwidthAndQAgreeOnTheSameWidth)
{
  for (const Setting& s : kDesigns[3].settings)
  {
    SCOPED_TRACE(s.frequency);
    const double w0 = CentreOf(s);
    const double q = 1.0 / (2.0 * std::sinh(kLn2 / 2.0 * s.width * w0 / std::sin(w0)));
    DspOld::BiquadPk byQ;
    DspOld::BiquadPk byBandwidth;
    byQ.Setup(s.frequency, s.gainDb, q);
    byBandwidth.SetupBandwidth(s.frequency, s.gainDb, s.width);
    ExpectSameCoefficients(CurrentOf(byBandwidth), CurrentOf(byQ), 1e-13);

    // The fast variants share their sine; only the bandwidth's own w0 / sin(w0) is exact there, so they
    // agree for the q that the fast sine implies.
    const double fastSine = DspOld::FastSin(w0);
    const double fastQ = 1.0 / (2.0 * std::sinh(kLn2 / 2.0 * s.width * w0 / fastSine));
    byQ.SetupFast(s.frequency, s.gainDb, fastQ);
    byBandwidth.SetupBandwidthFast(s.frequency, s.gainDb, s.width);
    ExpectSameCoefficients(CurrentOf(byBandwidth), CurrentOf(byQ), 1e-13);
  }
}

// A bandwidth at 0 Hz would divide 0 by 0. The limit, and what the q form gives there, is alpha = 0: a
// stage whose numerator equals its denominator.
TEST(GainDesign, PeakBandwidthAtZeroHertzIsAWire)
{
  for (const double gainDb : {-12.0, 0.0, 9.0})
  {
    SCOPED_TRACE(gainDb);
    DspOld::BiquadPk exact;
    DspOld::BiquadPk fast;
    DspOld::BiquadPk byQ;
    exact.SetupBandwidth(0.0, gainDb, 1.0);
    fast.SetupBandwidthFast(0.0, gainDb, 1.0);
    byQ.Setup(0.0, gainDb, 0.7);
    for (const DspOld::BiquadPk* pk : {&exact, &fast, &byQ})
    {
      const Coefficients c = CurrentOf(*pk);
      EXPECT_EQ(c.b0, 1.0);
      EXPECT_EQ(c.b1, -c.a1);
      EXPECT_EQ(c.b2, -c.a2);
      EXPECT_EQ(c.a2, -1.0);
    }
    // Exactly the q form's stage, double zero on the double pole at z = 1.
    EXPECT_EQ(CurrentOf(exact).a1, 2.0);
    EXPECT_EQ(CurrentOf(byQ).a1, 2.0);
  }
}

} // namespace
