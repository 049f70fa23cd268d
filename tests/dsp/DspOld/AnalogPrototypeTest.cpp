#include "dsp/DspOld/CascadeLayout.h"
#include "dsp/DspOld/AnalogPrototypes.h"
#include "dsp/DspOld/BilinearTransforms.h"
#include "dsp/DspOld/Cascade.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/dsp/DspOld/PoleZeroTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using DspOldTest::Complex;
using DspOldTest::Db;
using DspOldTest::FromDb;
using DspOldTest::MultiStageFilter;

constexpr double kPi = std::numbers::pi;
constexpr double kRate = 48000.0;
// Storage for up to 16 roots; the cascade below gets half as many stages, each stage holding up to
// two poles.
constexpr int kMaxOrder = 16;

// One row of a parameterised suite; fields a design type does not read are left at 0.
struct DesignCase
{
  int order;
  double cutoff; // Hz at kRate
  double rippleDb;
  double stopDb;
  double gainDb;
};

// gtest calls this to print a failing parameter, so a failure shows the whole design instead of
// raw bytes.
void PrintTo(const DesignCase& c, std::ostream* os)
{
  *os << "order " << c.order << ", " << c.cutoff << " Hz, ripple " << c.rippleDb << ", stop " << c.stopDb
      << ", gain " << c.gainDb;
}

// The sample rate is always kRate; only the design inputs come from the case.
DspOld::DesignParams ParamsOf(const DesignCase& c)
{
  DspOld::DesignParams p;
  p.order = c.order;
  p.sampleRate = kRate;
  p.cutoffFrequency = c.cutoff;
  p.rippleDb = c.rippleDb;
  p.stopDb = c.stopDb;
  p.gainDb = c.gainDb;
  return p;
}

// A prototype mapped by the low-pass bilinear map and built into a cascade.
template <class Design> class LowPassChain
{
public:
  // The order matters: the prototype must be designed before the map reads its roots, and the
  // digital layout must be complete before SetLayout pairs it into stages. A design that leaves no
  // roots gives a cascade of zero stages.
  explicit LowPassChain(const DspOld::DesignParams& params)
  {
    prototype.Design(params);
    DspOld::BilinearLowPass(params, digital, prototype);
    DspOld::SetLayout(filter, digital);
  }

  // w is in radians per sample, 0 at DC and pi at Nyquist.
  double Magnitude(double w) const { return std::abs(filter.Response(w)); }

  DspOld::AnalogPrototype<Design, kMaxOrder> prototype;
  DspOld::PoleZeroLayoutSpace<kMaxOrder> digital;
  MultiStageFilter<kMaxOrder / 2, 1> filter;
};

// Example: 1000 Hz at 48 kHz gives 2 pi 1000 / 48000, about 0.1309 rad per sample.
double Corner(const DesignCase& c)
{
  return 2.0 * kPi * c.cutoff / kRate;
}

// The analog frequency that the bilinear map with this corner sends to w.
double AnalogFrequency(double w, double corner)
{
  // This is 0 at DC, exactly 1 at the corner, and grows without bound toward Nyquist, where
  // tan(w/2) diverges.
  return std::tan(w / 2.0) / std::tan(corner / 2.0);
}

// T_n from cos inside [-1, 1] and from cosh outside it. T_n is odd for odd n, so a negative
// argument flips the sign. Example: T_2(2) = cosh(2 acosh 2) = 7, matching 2·2² − 1.
double Chebyshev(int n, double x)
{
  return std::abs(x) <= 1.0 ? std::cos(n * std::acos(x))
                            : std::cosh(n * std::acosh(std::abs(x))) * (x < 0.0 && n % 2 != 0 ? -1.0 : 1.0);
}

// Returns points + 1 values and includes both ends.
std::vector<double> Sweep(double from, double to, int points)
{
  std::vector<double> w;
  for (int i = 0; i <= points; ++i)
    w.push_back(from + (to - from) * i / points);
  return w;
}

// The digital frequency to which the bilinear map with this corner sends the analog frequency omega.
double DigitalFrequency(double omega, double corner)
{
  // The inverse of AnalogFrequency: omega = 1 returns the corner, and omega = 0 returns DC.
  return 2.0 * std::atan(omega * std::tan(corner / 2.0));
}

// Digital frequencies below the corner, evenly spaced in the analog frequency they come from, where the
// prototype's ripple is evenly spread.
std::vector<double> BelowCorner(double corner, int points)
{
  std::vector<double> w;
  for (int i = 0; i <= points; ++i)
    w.push_back(2.0 * std::atan(std::tan(corner / 2.0) * i / points));
  return w;
}

// Digital frequencies from the corner to Nyquist, spaced logarithmically in analog frequency up to 1e4
// times the corner's.
std::vector<double> AboveCorner(double corner, int points)
{
  std::vector<double> w;
  for (int i = 0; i <= points; ++i)
    w.push_back(2.0 * std::atan(std::tan(corner / 2.0) * std::pow(1e4, static_cast<double>(i) / points)));
  w.push_back(kPi);
  return w;
}

// --- low passes ---

const DesignCase kButterworthCases[] = {{1, 1000.0, 0, 0, 0}, {2, 12000.0, 0, 0, 0}, {3, 100.0, 0, 0, 0},
                                        {4, 5000.0, 0, 0, 0}, {7, 18000.0, 0, 0, 0}, {10, 2500.0, 0, 0, 0}};

class ButterworthDesign : public testing::TestWithParam<DesignCase>
{
};

TEST_P(ButterworthDesign, IsThreeDecibelsDownAtTheCornerAndMaximallyFlat)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ButterworthLowPass> chain(ParamsOf(c));
  // Each stage takes a pole pair, plus one stage for a lone real pole: order 7 gives 4 stages and
  // order 10 gives 5.
  EXPECT_EQ(chain.filter.GetNumStages(), (c.order + 1) / 2);
  // -10 log10 2, about -3.01 dB, means |H|² = 1/2 at the corner for every order.
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), -10.0 * std::log10(2.0), 1e-9);
  // The sweep stops short of pi because AnalogFrequency diverges there.
  for (const double w : Sweep(0.0, kPi * 0.999, 50))
  {
    const double want = 1.0 / std::sqrt(1.0 + std::pow(AnalogFrequency(w, Corner(c)), 2 * c.order));
    // The tolerance has an absolute and a relative part, so tiny stop-band values deep in the
    // roll-off are still compared meaningfully.
    EXPECT_NEAR(chain.Magnitude(w), want, 1e-10 + 1e-9 * want) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ButterworthDesign, testing::ValuesIn(kButterworthCases), tarvik::test::PrintedName());

TEST(ButterworthDesign, LowOrdersSitWhereTheClosedFormPutsThem)
{
  DspOld::AnalogPrototype<DspOld::ButterworthLowPass, 2> one;
  DspOld::DesignParams p;
  p.order = 1;
  // Without a rate or cutoff this is the bare prototype with a unit edge, read without any
  // bilinear map.
  one.Design(p);
  ASSERT_EQ(one.poles.count, 1);
  EXPECT_NEAR(one.poles.entries[0].real(), -1.0, 1e-15);
  // Rounding leaves a tiny imaginary part, below the threshold that makes a root complex.
  EXPECT_LT(std::abs(one.poles.entries[0].imag()), 1e-15);
  EXPECT_TRUE(DspOld::IsInfiniteRoot(one.zeros.entries[0]));

  // The same object is designed again; the second Design replaces the roots of the first.
  p.order = 2;
  one.Design(p);
  const double h = std::sqrt(0.5);
  // The two poles of order 2 sit at angles ±3pi/4 on the unit circle.
  EXPECT_NEAR(std::abs(one.poles.entries[0] - Complex(-h, h)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(one.poles.entries[1] - Complex(-h, -h)), 0.0, 1e-15);
  // The radius is tan(pi/4) in double precision, a hair below 1.
  EXPECT_LT(std::norm(one.poles.entries[0]), 1.0);
  // A low-pass prototype is normalised at DC with unity gain.
  EXPECT_EQ(one.normalW, 0.0);
  EXPECT_EQ(one.normalGain, 1.0);
}

const DesignCase kChebyshevICases[] = {{1, 1000.0, 1.0, 0, 0},  {2, 1000.0, 1.0, 0, 0},
                                       {3, 8000.0, 0.5, 0, 0},  {4, 300.0, 3.0, 0, 0},
                                       {5, 15000.0, 0.1, 0, 0}, {8, 4000.0, 2.0, 0, 0}};

class ChebyshevIDesign : public testing::TestWithParam<DesignCase>
{
};

// |H|^2 = 1 / (1 + e^2 T_n(W)^2) with e^2 = 10^(ripple / 10) - 1: the pass band ripples between 0 dB and
// -ripple, the corner sits at -ripple.
TEST_P(ChebyshevIDesign, RipplesByTheDesignRippleUpToTheCorner)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ChebyshevILowPass> chain(ParamsOf(c));
  // Example: a 1 dB ripple gives eps² = 10^0.1 − 1, about 0.2589.
  const double eps2 = std::pow(10.0, c.rippleDb / 10.0) - 1.0;
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), -c.rippleDb, 1e-8);
  // T_n(0) is 0 for odd n and ±1 for even n, so DC sits at 0 dB for odd orders and at -ripple for
  // even ones.
  EXPECT_NEAR(Db(chain.Magnitude(0.0)), c.order % 2 == 1 ? 0.0 : -c.rippleDb, 1e-8);
  double top = -1e9;
  double bottom = 1e9;
  for (const double w : BelowCorner(Corner(c), 400))
  {
    top = std::max(top, Db(chain.Magnitude(w)));
    bottom = std::min(bottom, Db(chain.Magnitude(w)));
  }
  // The ripple peaks fall between sample points, so the top gets a loose tolerance. The bottom is
  // reached exactly at the corner, which is the last BelowCorner point, so it gets a tight one.
  EXPECT_NEAR(top, 0.0, 1e-4);
  EXPECT_NEAR(bottom, -c.rippleDb, 1e-8);
  for (const double w : Sweep(0.0, kPi * 0.999, 60))
  {
    const double t = Chebyshev(c.order, AnalogFrequency(w, Corner(c)));
    const double want = 1.0 / std::sqrt(1.0 + eps2 * t * t);
    EXPECT_NEAR(chain.Magnitude(w), want, 1e-9 * want + 1e-12) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ChebyshevIDesign, testing::ValuesIn(kChebyshevICases), tarvik::test::PrintedName());

const DesignCase kChebyshevIICases[] = {{1, 1000.0, 0, 20.0, 0},  {2, 1000.0, 0, 40.0, 0},
                                        {3, 8000.0, 0, 60.0, 0},  {4, 300.0, 0, 30.0, 0},
                                        {5, 15000.0, 0, 80.0, 0}, {8, 4000.0, 0, 50.0, 0}};

class ChebyshevIIDesign : public testing::TestWithParam<DesignCase>
{
};

// |H|^2 = e^2 T_n(1/W)^2 / (1 + e^2 T_n(1/W)^2) with e^2 = 1 / (10^(stop / 10) - 1): flat at DC, the stop
// band from the corner on never above -stop, and exactly -stop at the corner.
TEST_P(ChebyshevIIDesign, HoldsTheStopBandAtTheDesignDepth)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ChebyshevIILowPass> chain(ParamsOf(c));
  // Example: a 40 dB stop gives eps² = 1 / (10^4 − 1).
  const double eps2 = 1.0 / (std::pow(10.0, c.stopDb / 10.0) - 1.0);
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), -c.stopDb, 1e-7);
  // At DC, 1/W is infinite and T_n with it, so |H| tends to 1.
  EXPECT_NEAR(chain.Magnitude(0.0), 1.0, 1e-12);
  double top = -1e9;
  for (const double w : AboveCorner(Corner(c), 1000))
    top = std::max(top, Db(chain.Magnitude(w)));
  // The stop-band peaks reach -stop only between sample points, hence the loose match. The next
  // line still demands that no sample rises above -stop.
  EXPECT_NEAR(top, -c.stopDb, 1e-4);
  EXPECT_LE(top, -c.stopDb + 1e-7);
  // The sweep starts just above 0 because the formula uses 1/AnalogFrequency, which divides by
  // zero at DC.
  for (const double w : Sweep(1e-3, kPi * 0.999, 60))
  {
    const double t = Chebyshev(c.order, 1.0 / AnalogFrequency(w, Corner(c)));
    const double want = std::sqrt(eps2 * t * t / (1.0 + eps2 * t * t));
    EXPECT_NEAR(chain.Magnitude(w), want, 1e-8 * want + 1e-12) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ChebyshevIIDesign, testing::ValuesIn(kChebyshevIICases), tarvik::test::PrintedName());

TEST(ChebyshevIIDesign, OddOrderPutsItsMiddleZeroFarUpTheAxis)
{
  // The zeros lie at ±j / cos((2k+1)pi/6). For k = 0 and k = 2 that gives ±2/sqrt(3). For the
  // middle one, k = 1, the cosine of pi/2 is not exactly zero in double, so its height is finite
  // but huge.
  DspOld::AnalogPrototype<DspOld::ChebyshevIILowPass, 3> proto;
  DspOld::DesignParams p;
  p.order = 3;
  p.stopDb = 40.0;
  proto.Design(p);
  ASSERT_EQ(proto.zeros.count, 3);
  std::vector<double> heights;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(proto.zeros.entries[i].real(), 0.0);
    heights.push_back(proto.zeros.entries[i].imag());
  }
  // Sorting makes the check independent of the order in which the design stores its zeros.
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights[0], -2.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(heights[1], 2.0 / std::sqrt(3.0), 1e-15);
  EXPECT_GT(heights[2], 1e16);
  EXPECT_TRUE(std::isfinite(heights[2]));
}

// --- shelves ---

const DesignCase kShelfCases[] = {{1, 1000.0, 1.0, 0, 12.0},  {2, 200.0, 0.5, 0, -9.0},
                                  {3, 5000.0, 2.0, 0, 6.0},   {4, 1000.0, 1.0, 0, 15.0},
                                  {5, 3000.0, 0.3, 0, -18.0}, {6, 800.0, 1.5, 0, 4.0}};

class ShelfDesign : public testing::TestWithParam<DesignCase>
{
};

// Zeros on a circle of radius b, poles on one of 1/b, b^2n = g: |H|^2 = (W^2n + g) / (W^2n + 1/g), so g at
// DC, sqrt(g) (half the decibels) at the corner and 1 at Nyquist.
TEST_P(ShelfDesign, ButterworthShelfMovesFromItsGainToUnity)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ButterworthLowShelf> chain(ParamsOf(c));
  // Example: 12 dB gives a linear g of about 3.98.
  const double g = FromDb(c.gainDb);
  EXPECT_NEAR(Db(chain.Magnitude(0.0)), c.gainDb, 1e-9);
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), c.gainDb / 2.0, 1e-9);
  EXPECT_NEAR(chain.Magnitude(kPi), 1.0, 1e-12);
  // Unlike the other sweeps, this one includes pi: the shelf formula tends to 1 there instead of
  // needing an infinite argument.
  for (const double w : Sweep(0.0, kPi, 60))
  {
    const double power = std::pow(AnalogFrequency(w, Corner(c)), 2 * c.order);
    const double want = std::sqrt((power + g) / (power + 1.0 / g));
    EXPECT_NEAR(chain.Magnitude(w), want, 1e-9 * want) << w;
  }
}

// Equiripple below the corner between the gain and the gain moved toward 0 dB by the ripple: the gain where
// T_n(W) = 0, the inner edge where T_n(W) = +-1, the corner among them; monotone from there to 0 dB at
// Nyquist.
TEST_P(ShelfDesign, ChebyshevIShelfRipplesInsideTheShelf)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ChebyshevILowShelf> chain(ParamsOf(c));
  // Example: 12 dB with a 1 dB ripple gives 11 dB, and -9 dB with 0.5 gives -8.5 dB.
  const double inner = c.gainDb > 0.0 ? c.gainDb - c.rippleDb : c.gainDb + c.rippleDb;
  // As for the low pass, T_n(0) = 0 puts odd orders at the full gain, while even orders sit on the
  // inner edge.
  EXPECT_NEAR(Db(chain.Magnitude(0.0)), c.order % 2 == 1 ? c.gainDb : inner, 1e-8);
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), inner, 1e-8);
  EXPECT_NEAR(chain.Magnitude(kPi), 1.0, 1e-12);
  for (int k = 0; k < c.order; ++k)
  {
    // atGain runs over the zeros of T_n and atInner over its extrema. Only non-negative analog
    // frequencies map to the digital axis, so negative ones are skipped. k = 0 gives atInner = 1,
    // the corner itself.
    const double atGain = std::cos((2 * k + 1) * kPi / (2 * c.order));
    const double atInner = std::cos(k * kPi / c.order);
    if (atGain > 0.0)
    {
      EXPECT_NEAR(Db(chain.Magnitude(DigitalFrequency(atGain, Corner(c)))), c.gainDb, 1e-8) << k;
    }
    if (atInner > 0.0)
    {
      EXPECT_NEAR(Db(chain.Magnitude(DigitalFrequency(atInner, Corner(c)))), inner, 1e-8) << k;
    }
  }
  for (const double w : BelowCorner(Corner(c), 400))
  {
    const double db = Db(chain.Magnitude(w));
    EXPECT_LE(db, std::max(c.gainDb, inner) + 1e-8) << w;
    EXPECT_GE(db, std::min(c.gainDb, inner) - 1e-8) << w;
  }
  // Above the corner, the distance from 0 dB must never grow from one sample to the next, whether
  // the shelf is a boost or a cut.
  double previous = Db(chain.Magnitude(Corner(c)));
  for (const double w : AboveCorner(Corner(c), 200))
  {
    const double now = Db(chain.Magnitude(w));
    EXPECT_LE(std::abs(now), std::abs(previous) + 1e-9) << w;
    previous = now;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, ShelfDesign, testing::ValuesIn(kShelfCases), tarvik::test::PrintedName());

// In this suite rippleDb is the stop-band depth of the shelf, and every gain is a boost.
const DesignCase kChebyshevIIShelfCases[] = {{1, 1000.0, 1.0, 0, 12.0}, {2, 200.0, 20.0, 0, 9.0},
                                             {3, 5000.0, 2.0, 0, 6.0},  {4, 1000.0, 1.0, 0, 15.0},
                                             {5, 3000.0, 0.3, 0, 18.0}, {6, 800.0, 10.0, 0, 4.0}};

class ChebyshevIIShelfDesign : public testing::TestWithParam<DesignCase>
{
};

// A boost: the full gain at DC, 0 dB at the corner, and above it ripple between 0 dB where T_n(1/W) = +-1
// and -rippleDb, the depth of its stop band, where T_n(1/W) = 0: Nyquist on the bottom of the ripple for
// an odd order and on the top for an even one.
TEST_P(ChebyshevIIShelfDesign, BoostRipplesAboveTheCornerByItsStopDepth)
{
  const DesignCase c = GetParam();
  const LowPassChain<DspOld::ChebyshevIILowShelf> chain(ParamsOf(c));
  EXPECT_NEAR(Db(chain.Magnitude(0.0)), c.gainDb, 1e-8);
  EXPECT_NEAR(Db(chain.Magnitude(Corner(c))), 0.0, 1e-8);
  // At Nyquist 1/W is 0, and T_n(0) picks the bottom of the ripple for odd orders and the top for
  // even ones.
  EXPECT_NEAR(Db(chain.Magnitude(kPi)), c.order % 2 == 1 ? -c.rippleDb : 0.0, 1e-8);
  for (int k = 0; k < c.order; ++k)
  {
    const double atDepth = std::cos((2 * k + 1) * kPi / (2 * c.order));
    const double atTop = std::cos(k * kPi / c.order);
    if (atDepth > 0.0)
    {
      // The ripple is in 1/W, so the analog frequency of each extremum is the reciprocal of the
      // cosine.
      EXPECT_NEAR(Db(chain.Magnitude(DigitalFrequency(1.0 / atDepth, Corner(c)))), -c.rippleDb, 1e-8) << k;
    }
    if (atTop > 0.0)
    {
      EXPECT_NEAR(Db(chain.Magnitude(DigitalFrequency(1.0 / atTop, Corner(c)))), 0.0, 1e-8) << k;
    }
  }
  for (const double w : AboveCorner(Corner(c), 400))
  {
    const double db = Db(chain.Magnitude(w));
    EXPECT_LE(db, 1e-8) << w;
    EXPECT_GE(db, -c.rippleDb - 1e-8) << w;
  }
  // Below the corner the boost never drops under 0 dB.
  for (const double w : BelowCorner(Corner(c), 100))
    EXPECT_GE(Db(chain.Magnitude(w)), -1e-8) << w;
}

INSTANTIATE_TEST_SUITE_P(Orders, ChebyshevIIShelfDesign, testing::ValuesIn(kChebyshevIIShelfCases), tarvik::test::PrintedName());

TEST(ShelfDesigns, ChebyshevIRippleIsCappedAtTheShelfSize)
{
  // The shelf is 8 dB, so a 20 dB ripple must yield exactly the roots of an 8 dB ripple, for a
  // boost and for a cut alike.
  for (const double gainDb : {8.0, -8.0})
  {
    DspOld::DesignParams p;
    p.order = 3;
    p.gainDb = gainDb;
    p.rippleDb = 20.0;
    DspOld::AnalogPrototype<DspOld::ChebyshevILowShelf, 3> large;
    large.Design(p);
    p.rippleDb = 8.0;
    DspOld::AnalogPrototype<DspOld::ChebyshevILowShelf, 3> capped;
    capped.Design(p);
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(large.poles.entries[i], capped.poles.entries[i]) << gainDb;
      EXPECT_EQ(large.zeros.entries[i], capped.zeros.entries[i]) << gainDb;
    }
  }
}

TEST(ShelfDesigns, AFlatButterworthShelfHasItsPolesOnItsZeros)
{
  DspOld::AnalogPrototype<DspOld::ButterworthLowShelf, 5> proto;
  DspOld::DesignParams p;
  p.order = 5;
  // With no gain set, each pole must coincide with its zero and the shelf is flat. Shelves are
  // normalised at Nyquist.
  proto.Design(p);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(proto.poles.entries[i], proto.zeros.entries[i]);
  EXPECT_EQ(proto.normalW, kPi);
}

// --- Bessel ---

// The reverse Bessel polynomial of order n, lowest power first, from theta_n = (2n - 1) theta_(n-1) +
// s^2 theta_(n-2), theta_0 = 1, theta_1 = s + 1.
std::vector<long double> ReverseBessel(int n)
{
  // Example for n = 2: 3·(1, 1) plus (0, 0, 1) gives (3, 3, 1), that is s² + 3s + 3. For n = 1 the
  // loop does not run and (1, 1) is returned.
  std::vector<long double> before{1.0L};
  std::vector<long double> now{1.0L, 1.0L};
  if (n == 0)
    return before;
  for (int k = 2; k <= n; ++k)
  {
    std::vector<long double> next(static_cast<std::size_t>(k) + 1, 0.0L);
    for (std::size_t i = 0; i < now.size(); ++i)
      next[i] += (2 * k - 1) * now[i];
    for (std::size_t i = 0; i < before.size(); ++i)
      next[i + 2] += before[i];
    before = now;
    now = next;
  }
  return now;
}

TEST(BesselDesign, FirstOrderPoleIsMinusOneOverRootLnTwo)
{
  DspOld::AnalogPrototype<DspOld::BesselLowPass, 1> proto;
  DspOld::DesignParams p;
  p.order = 1;
  EXPECT_TRUE(proto.Design(p));
  ASSERT_EQ(proto.poles.count, 1);
  // Multiplying by sqrt(ln 2), the n = 1 scale used in the next test, turns this pole into -1, the
  // root of s + 1.
  EXPECT_NEAR(proto.poles.entries[0].real(), -1.0 / std::sqrt(std::log(2.0)), 1e-15);
  EXPECT_EQ(proto.poles.entries[0].imag(), 0.0);
  EXPECT_TRUE(DspOld::IsInfiniteRoot(proto.zeros.entries[0]));
}

// The poles, scaled back, multiply out to the reverse Bessel polynomial.
TEST(BesselDesign, PolesAreTheScaledRootsOfTheReverseBesselPolynomial)
{
  for (int n = 1; n <= 12; ++n)
  {
    DspOld::AnalogPrototype<DspOld::BesselLowPass, kMaxOrder> proto;
    DspOld::DesignParams p;
    p.order = n;
    ASSERT_TRUE(proto.Design(p)) << n;
    ASSERT_EQ(proto.poles.count, n);
    ASSERT_EQ(proto.zeros.count, n);
    // The designed poles are the polynomial's roots divided by this factor, so multiplying by it
    // recovers the roots.
    const long double scale = std::sqrt((2 * n - 1) * std::log(2.0L));
    std::vector<std::complex<long double>> product{1.0L};
    for (int k = 0; k < n; ++k)
    {
      const Complex pole = proto.poles.entries[k];
      EXPECT_LT(pole.real(), 0.0);
      EXPECT_TRUE(DspOld::IsInfiniteRoot(proto.zeros.entries[k]));
      const std::complex<long double> root = std::complex<long double>(pole.real(), pole.imag()) * scale;
      // This multiplies the product by (s − root), shifting for the s term and subtracting root
      // times the old coefficients.
      std::vector<std::complex<long double>> next(product.size() + 1);
      for (std::size_t i = 0; i < product.size(); ++i)
      {
        next[i + 1] += product[i];
        next[i] -= root * product[i];
      }
      product = next;
    }
    const std::vector<long double> want = ReverseBessel(n);
    for (int i = 0; i <= n; ++i)
    {
      // The tolerance is relative to each expected coefficient, since they grow quickly with the
      // order.
      EXPECT_NEAR(static_cast<double>(product[i].real()), static_cast<double>(want[i]),
                  1e-9 * static_cast<double>(want[i]))
          << "order " << n << ", power " << i;
      EXPECT_NEAR(static_cast<double>(product[i].imag()), 0.0, 1e-9 * static_cast<double>(want[i]));
    }
  }
}

TEST(BesselDesign, NeverReturnsAnUnstablePrototype)
{
  bool someFailed = false;
  for (int n = 1; n <= 100; ++n)
  {
    DspOld::AnalogPrototype<DspOld::BesselLowPass, 100> proto;
    DspOld::DesignParams p;
    p.order = n;
    // A failed design must leave both lists empty rather than half-written.
    if (!proto.Design(p))
    {
      someFailed = true;
      EXPECT_EQ(proto.poles.count, 0) << n;
      EXPECT_EQ(proto.zeros.count, 0) << n;
      continue;
    }
    for (int k = 0; k < n; ++k)
      EXPECT_LT(proto.poles.entries[k].real(), 0.0) << "order " << n;
  }
  // Rounding pushes roots of the high orders over the axis; those designs must have failed.
  EXPECT_TRUE(someFailed);

  // Order 5 does not fit storage for 4, and order 101 is refused even though 128 entries would
  // hold it.
  DspOld::AnalogPrototype<DspOld::BesselLowPass, 4> small;
  DspOld::DesignParams p;
  p.order = 5;
  EXPECT_FALSE(small.Design(p));
  EXPECT_EQ(small.poles.count, 0);
  DspOld::AnalogPrototype<DspOld::BesselLowPass, 128> large;
  p.order = 101;
  EXPECT_FALSE(large.Design(p));
  EXPECT_EQ(large.poles.count, 0);
}

// --- inputs without a filter ---

template <class Design> void ExpectNoRoots(const DspOld::DesignParams& params, const std::string& what)
{
  // Only the design inputs vary; the lambda supplies a valid rate and cutoff so the bilinear map
  // itself is never the reason for an empty result.
  LowPassChain<Design> chain(
      [&]
      {
        DspOld::DesignParams p = params;
        p.sampleRate = kRate;
        p.cutoffFrequency = 1000.0;
        return p;
      }());
  EXPECT_EQ(chain.prototype.poles.count, 0) << what;
  EXPECT_EQ(chain.prototype.zeros.count, 0) << what;
  EXPECT_EQ(chain.filter.GetNumStages(), 0) << what;
}

// The rate and cutoff are left unset, so these parameters suit bare prototypes only.
DspOld::DesignParams Make(int order, double rippleDb, double stopDb, double gainDb)
{
  DspOld::DesignParams p;
  p.order = order;
  p.rippleDb = rippleDb;
  p.stopDb = stopDb;
  p.gainDb = gainDb;
  return p;
}

// Where the formulas divide by zero, or the order does not fit, a design leaves no roots: the cascade is a
// wire instead of a filter of non-finite coefficients or a write past the storage.
TEST(PrototypeDesigns, InputsWithoutAFilterLeaveNoRoots)
{
  ExpectNoRoots<DspOld::ChebyshevILowShelf>(Make(3, 1.0, 0, 0.0), "Chebyshev I shelf of 0 dB");
  ExpectNoRoots<DspOld::ChebyshevILowShelf>(Make(4, 0.0, 0, 6.0), "Chebyshev I shelf without ripple");
  ExpectNoRoots<DspOld::ChebyshevILowPass>(Make(4, 0.0, 0, 0), "Chebyshev I without ripple");
  ExpectNoRoots<DspOld::ChebyshevILowPass>(Make(3, -1.0, 0, 0), "Chebyshev I with negative ripple");
  ExpectNoRoots<DspOld::ChebyshevIILowPass>(Make(3, 0, 0.0, 0), "Chebyshev II without depth, odd");
  ExpectNoRoots<DspOld::ChebyshevIILowPass>(Make(4, 0, 0.0, 0), "Chebyshev II without depth, even");
  ExpectNoRoots<DspOld::ButterworthLowShelf>(Make(2, 0, 0, -1e4), "Butterworth shelf of no gain at all");
  ExpectNoRoots<DspOld::ButterworthLowPass>(Make(kMaxOrder + 1, 0, 0, 0), "Butterworth beyond the storage");
  ExpectNoRoots<DspOld::ChebyshevIILowShelf>(Make(kMaxOrder + 1, 1, 0, 6),
                                             "Chebyshev II shelf beyond storage");
  ExpectNoRoots<DspOld::ButterworthLowPass>(Make(0, 0, 0, 0), "Butterworth of order 0");
  ExpectNoRoots<DspOld::ChebyshevILowPass>(Make(-2, 1, 0, 0), "Chebyshev I of negative order");
}

TEST(PrototypeDesigns, EveryDesignSetsItsGainPointEvenWithoutRoots)
{
  DspOld::AnalogPrototype<DspOld::ChebyshevILowPass, 2> chebyshev;
  // Even with a negative order, the normalisation point is set: DC at -ripple. The shelf below
  // fails because order 3 exceeds its storage of 2, yet it still gets Nyquist and a gain of
  // -rippleDb.
  chebyshev.Design(Make(-2, 1.0, 0, 0));
  EXPECT_EQ(chebyshev.normalW, 0.0);
  EXPECT_EQ(chebyshev.normalGain, FromDb(-1.0));
  DspOld::AnalogPrototype<DspOld::ChebyshevIILowShelf, 2> shelf;
  shelf.Design(Make(3, 2.0, 0, 6.0));
  EXPECT_EQ(shelf.poles.count, 0);
  EXPECT_EQ(shelf.normalW, kPi);
  EXPECT_EQ(shelf.normalGain, FromDb(-2.0));
}

// --- running the designed cascade ---

TEST(PrototypeDesigns, ASineAtTheCornerLeavesTheRunnerThreeDecibelsDown)
{
  const DesignCase c{4, 1000.0, 0, 0, 0};
  LowPassChain<DspOld::ButterworthLowPass> chain(ParamsOf(c));
  // The period is 48 samples, so the sine sits exactly at the 1 kHz corner.
  const int period = 48; // 1 kHz at 48 kHz
  std::vector<double> samples(static_cast<std::size_t>(period) * 400);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = std::sin(2.0 * kPi * static_cast<double>(i) / period);
  // The cascade filters the buffer in place, as the reads after it show.
  chain.filter.Process(samples.size(), samples.data(), 0);
  double power = 0.0;
  // Only the last 100 of the 400 periods are measured, after the start-up transient has died out.
  const std::size_t settled = samples.size() - static_cast<std::size_t>(period) * 100;
  for (std::size_t i = settled; i < samples.size(); ++i)
    power += samples[i] * samples[i];
  const double rms = std::sqrt(power / static_cast<double>(samples.size() - settled));
  // A sine of amplitude A has RMS A/sqrt(2), so rms·sqrt(2) is the output amplitude, expected to
  // be sqrt(0.5), which is -3 dB.
  EXPECT_NEAR(rms * std::sqrt(2.0), std::sqrt(0.5), 1e-9);
}

} // namespace
