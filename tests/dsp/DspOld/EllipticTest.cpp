#include "dsp/DspOld/CascadeLayout.h"
#include "dsp/DspOld/Elliptic.h"
#include "dsp/DspOld/BilinearTransforms.h"
#include "dsp/DspOld/Cascade.h"

#include "tests/dsp/DspOld/CascadeTestSupport.h"
#include "tests/dsp/DspOld/PoleZeroTestSupport.h"
#include "tests/support/ParamPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

namespace
{

using DspOldTest::Complex;
using DspOldTest::Db;
using DspOldTest::MultiStageFilter;

constexpr double kPi = std::numbers::pi;
constexpr int kStorage = DspOld::EllipticLowPass::kMaxOrder;
using Elliptic = DspOld::AnalogPrototype<DspOld::EllipticLowPass, kStorage>;

// --- closed forms, computed independently of the library ---

// K(k) by the arithmetic-geometric mean: pi / (2 AGM(1, sqrt(1 - k^2))).
long double AgmK(long double k)
{
  long double a = 1.0L;
  long double b = std::sqrt(1.0L - k * k);
  for (int i = 0; i < 40; ++i)
  {
    const long double next = (a + b) / 2.0L;
    b = std::sqrt(a * b);
    a = next;
  }
  return std::numbers::pi_v<long double> / (2.0L * a);
}

// Jacobi sn(u, k) by the descending AGM sequence and the backward angle recursion.
long double JacobiSn(long double u, long double k)
{
  long double a[40];
  long double c[40];
  a[0] = 1.0L;
  c[0] = k;
  long double b = std::sqrt(1.0L - k * k);
  int n = 0;
  while (std::abs(c[n]) > 1e-18L && n < 38)
  {
    a[n + 1] = (a[n] + b) / 2.0L;
    c[n + 1] = (a[n] - b) / 2.0L;
    b = std::sqrt(a[n] * b);
    ++n;
  }
  long double phi = std::ldexp(1.0L, n) * a[n] * u;
  for (int i = n; i > 0; --i)
    phi = (phi + std::asin(c[i] / a[i] * std::sin(phi))) / 2.0L;
  return std::sin(phi);
}

// The minimum stop-band attenuation of an elliptic low pass of order n, from the degree equation: the
// discrimination modulus k1 has the nome q(k)^n, and A = 10 log10(1 + e^2 / k1^2).
double StopAttenuationDb(int n, double rippleDb, double rolloff)
{
  const long double k = 1.0L / (1.0L + rolloff);
  const long double q = std::exp(-std::numbers::pi_v<long double> * AgmK(std::sqrt(1.0L - k * k)) / AgmK(k));
  const long double q1 = std::pow(q, n);
  long double product = 1.0L;
  for (int m = 1; m < 60; ++m)
    product *= std::pow((1.0L + std::pow(q1, 2 * m)) / (1.0L + std::pow(q1, 2 * m - 1)), 4);
  const long double k1 = 4.0L * std::sqrt(q1) * product;
  const long double eps2 = std::pow(10.0L, rippleDb / 10.0L) - 1.0L;
  return static_cast<double>(10.0L * std::log10(1.0L + eps2 / (k1 * k1)));
}

// |H(j omega)| of an analog layout, with its gain fixed to normalGain at DC; the far zero of an odd order
// stands for infinity.
double AnalogMagnitude(const DspOld::PoleZeroLayout& layout, double omega)
{
  auto product = [&](long double w)
  {
    const std::complex<long double> s(0.0L, w);
    std::complex<long double> h = 1.0L;
    for (int i = 0; i < layout.zeros.count; ++i)
    {
      const Complex z = layout.zeros.entries[i];
      if (std::abs(z) < 1e29)
        h *= s - std::complex<long double>(z.real(), z.imag());
    }
    for (int i = 0; i < layout.poles.count; ++i)
      h /= s - std::complex<long double>(layout.poles.entries[i].real(), layout.poles.entries[i].imag());
    return std::abs(h);
  };
  return static_cast<double>(layout.normalGain * product(omega) / product(0.0L));
}

struct EllipticCase
{
  int order;
  double rippleDb;
  double rolloff;
};

void PrintTo(const EllipticCase& c, std::ostream* os)
{
  *os << "order " << c.order << ", ripple " << c.rippleDb << ", rolloff " << c.rolloff;
}

DspOld::DesignParams ParamsOf(const EllipticCase& c)
{
  DspOld::DesignParams p;
  p.order = c.order;
  p.rippleDb = c.rippleDb;
  p.rolloff = c.rolloff;
  return p;
}

// --- the special functions ---

TEST(EllipticFunctions, CompleteIntegralMatchesTheArithmeticGeometricMean)
{
  for (const double k : {1e-3, 0.1, 0.5, 2.0 / 3.0, 0.9, 0.99, 0.999999})
  {
    const double want = static_cast<double>(AgmK(k));
    EXPECT_NEAR(DspOld::EllipticK(k), want, 1e-11 * want) << k;
  }
}

// S(u) = k K sn(u, k) / (2 pi): the series is cut where its terms fall below 1e-7.
TEST(EllipticFunctions, SeriesMatchesJacobiSn)
{
  for (const double k : {0.2, 2.0 / 3.0, 0.95})
  {
    DspOld::EllipticLowPass design;
    design.integralK = static_cast<double>(AgmK(k));
    design.integralKPrime = static_cast<double>(AgmK(std::sqrt(1.0 - k * k)));
    for (const double share : {0.1, 0.5, 0.9, 1.3})
    {
      const double u = share * design.integralK;
      const double want = static_cast<double>(k * AgmK(k) * JacobiSn(u, k) / (2.0 * kPi));
      EXPECT_NEAR(design.EllipticSnSeries(u), want, 1e-7 * std::abs(want)) << k << ", " << u;
    }
  }
  // Without a nome below 1 the terms never shrink: no answer, and no endless loop.
  DspOld::EllipticLowPass design;
  design.integralK = 1.0;
  design.integralKPrime = -1.0;
  EXPECT_TRUE(std::isnan(design.EllipticSnSeries(0.3)));
  design.integralK = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(design.EllipticSnSeries(0.3)));
}

// A nome of 1 - 3e-9 needs some 5e9 terms to fall below 1e-7, more than an int counts, and one a
// rounding's width below 1 some 5e15: the series gives up with no answer instead of running on.
TEST(EllipticFunctions, SeriesGivesUpOnANomeTooCloseToOne)
{
  DspOld::EllipticLowPass design;
  for (const double kPrime : {1e3, 1e-3})
  {
    design.integralK = 1e12;
    design.integralKPrime = kPrime;
    ASSERT_LT(std::exp(-kPi * design.integralKPrime / design.integralK), 1.0);
    EXPECT_TRUE(std::isnan(design.EllipticSnSeries(0.5))) << kPrime;
  }
}

TEST(EllipticPolynomials, ProductPolynomialExpandsItsRoots)
{
  DspOld::EllipticLowPass design;
  const std::vector<double> roots = {0.5, -2.0, 3.0, 0.25, -1.5};
  for (std::size_t i = 0; i < roots.size(); ++i)
    design.rootList[i + 1] = roots[i];
  for (int count = 1; count <= static_cast<int>(roots.size()); ++count)
  {
    std::vector<long double> want{1.0L};
    for (int i = 0; i < count; ++i)
    {
      std::vector<long double> next(want.size() + 1, 0.0L);
      for (std::size_t j = 0; j < want.size(); ++j)
      {
        next[j] += roots[static_cast<std::size_t>(i)] * want[j];
        next[j + 1] += want[j];
      }
      want = next;
    }
    design.ProductPolynomial(count);
    for (int j = 0; j <= count; ++j)
      EXPECT_NEAR(design.prodPoly[j], static_cast<double>(want[static_cast<std::size_t>(j)]), 1e-13) << count;
  }
}

struct Quadratic
{
  double p;
  double q;
};

// halfPoly, leading coefficient first, of lead x the product of the quadratics and the linear factor.
void SetFactoredPolynomial(DspOld::EllipticLowPass& design, double lead,
                           const std::vector<Quadratic>& quadratics, const double* linearRoot)
{
  std::vector<double> c{lead}; // highest power first
  auto multiply = [&](const std::vector<double>& factor)
  {
    std::vector<double> next(c.size() + factor.size() - 1, 0.0);
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = 0; j < factor.size(); ++j)
        next[i + j] += c[i] * factor[j];
    c = next;
  };
  for (const Quadratic& f : quadratics)
    multiply({1.0, f.p, f.q});
  if (linearRoot != nullptr)
    multiply({1.0, -*linearRoot});
  for (std::size_t i = 0; i < c.size(); ++i)
    design.halfPoly[i] = c[i];
}

TEST(EllipticPolynomials, BairstowFindsTheQuadraticFactors)
{
  struct Case
  {
    std::vector<Quadratic> quadratics;
    bool hasRoot;
    double root;
  };
  const Case cases[] = {
      {{{0.5, 2.0}, {-1.0, 3.0}}, true, -4.0},
      {{{0.3, 0.8}, {1.2, 0.5}, {2.0, 5.0}}, false, 0.0},
      {{{0.7, 1.1}}, true, -0.25},
      {{{1.5, 0.6}}, false, 0.0},
      {{}, true, -3.0},
  };
  for (const Case& c : cases)
  {
    DspOld::EllipticLowPass design;
    SetFactoredPolynomial(design, 2.5, c.quadratics, c.hasRoot ? &c.root : nullptr);
    const int degree = static_cast<int>(2 * c.quadratics.size()) + (c.hasRoot ? 1 : 0);
    const double root = design.BairstowFactor(degree);
    EXPECT_TRUE(design.factorsConverged);
    EXPECT_NEAR(root, c.hasRoot ? c.root : 0.0, 1e-9);
    std::vector<bool> matched(c.quadratics.size(), false);
    for (std::size_t j = 0; j < c.quadratics.size(); ++j)
    {
      for (std::size_t i = 0; i < c.quadratics.size(); ++i)
      {
        if (!matched[i] && std::abs(design.factorP[j] - c.quadratics[i].p) < 1e-8 &&
            std::abs(design.factorQ[j] - c.quadratics[i].q) < 1e-8)
        {
          matched[i] = true;
          break;
        }
      }
    }
    EXPECT_TRUE(std::all_of(matched.begin(), matched.end(), [](bool m) { return m; })) << degree;
  }
}

TEST(EllipticPolynomials, BairstowGivesUpOnAPolynomialWithoutNumbers)
{
  DspOld::EllipticLowPass design;
  SetFactoredPolynomial(design, 1.0, {{0.5, 2.0}, {-1.0, 3.0}}, nullptr);
  design.halfPoly[2] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(design.BairstowFactor(4), 0.0);
  EXPECT_FALSE(design.factorsConverged);
}

// --- the design's poles and zeros ---

const double kEps1Db = std::sqrt(std::pow(10.0, 0.1) - 1.0);

TEST(EllipticDesign, LowOrdersAtOneDecibelAndHalfRolloffSitWhereListed)
{
  struct Case
  {
    int order;
    std::vector<Complex> poles;
    std::vector<double> zeroHeights;
  };
  const Case cases[] = {
      {1, {{-1.0 / kEps1Db, 0.0}}, {1e30}},
      {2, {{-0.44, 1.01}, {-0.44, -1.01}}, {1.98, -1.98}},
      {3, {{-0.19, 0.99}, {-0.19, -0.99}, {-0.59, 0.0}}, {1.68, -1.68, 1e30}},
      {4, {{-0.10, 0.99}, {-0.36, 0.48}, {-0.10, -0.99}, {-0.36, -0.48}}, {3.48, -3.48, 1.59, -1.59}},
  };
  for (const Case& c : cases)
  {
    Elliptic design;
    ASSERT_TRUE(design.Design(ParamsOf({c.order, 1.0, 0.5}))) << c.order;
    ASSERT_EQ(design.poles.count, c.order);
    ASSERT_EQ(design.zeros.count, c.order);
    // Two decimals as listed, the order-1 pole exactly.
    const double tol = c.order == 1 ? 1e-9 : 0.006;
    for (int i = 0; i < c.order; ++i)
    {
      EXPECT_NEAR(design.poles.entries[i].real(), c.poles[i].real(), tol) << c.order << " pole " << i;
      EXPECT_NEAR(design.poles.entries[i].imag(), c.poles[i].imag(), tol) << c.order << " pole " << i;
      EXPECT_EQ(design.zeros.entries[i].real(), 0.0);
      EXPECT_NEAR(design.zeros.entries[i].imag(), c.zeroHeights[i], tol * std::abs(c.zeroHeights[i])) << i;
    }
    EXPECT_EQ(design.normalW, 0.0);
    EXPECT_EQ(design.normalGain, c.order % 2 == 1 ? 1.0 : std::pow(10.0, -0.05));
  }
}

const EllipticCase kShapeCases[] = {{2, 1.0, 0.5}, {3, 0.1, 0.05}, {4, 0.5, 1.0}, {5, 1.0, 0.2},
                                    {6, 3.0, 0.5}, {7, 0.2, 2.0},  {8, 1.0, 0.1}, {11, 0.5, 0.3}};

class EllipticShape : public testing::TestWithParam<EllipticCase>
{
};

// The zeros sit at 1 / (k sn((2i - l) K / n, k)) with k = 1 / (1 + rolloff), l = 1 for an even order and
// 0 for an odd one; the poles list the upper halves of the pairs, then their conjugates, then the real one.
TEST_P(EllipticShape, ZerosAreTheEllipticFunctionsAndPolesComeInOrder)
{
  const EllipticCase c = GetParam();
  Elliptic design;
  ASSERT_TRUE(design.Design(ParamsOf(c)));
  const long double k = 1.0L / (1.0L + c.rolloff);
  const long double bigK = AgmK(k);
  const int half = c.order / 2;
  const int lambda = c.order % 2 == 0 ? 1 : 0;
  for (int i = 1; i <= half; ++i)
  {
    const double want = static_cast<double>(1.0L / (k * JacobiSn((2 * i - lambda) * bigK / c.order, k)));
    EXPECT_NEAR(design.zeros.entries[2 * (i - 1)].imag(), want, 1e-6 * want) << i;
    EXPECT_EQ(design.zeros.entries[2 * (i - 1) + 1].imag(), -design.zeros.entries[2 * (i - 1)].imag());
  }
  if (c.order % 2 == 1)
  {
    EXPECT_EQ(design.zeros.entries[c.order - 1], Complex(0.0, 1e30));
  }

  for (int j = 0; j < half; ++j)
  {
    const Complex upper = design.poles.entries[j];
    EXPECT_GT(upper.imag(), 0.0) << j;
    EXPECT_LT(upper.real(), 0.0) << j;
    EXPECT_EQ(design.poles.entries[j + half], std::conj(upper)) << j;
  }
  if (c.order % 2 == 1)
  {
    EXPECT_LT(design.poles.entries[c.order - 1].real(), 0.0);
    EXPECT_EQ(design.poles.entries[c.order - 1].imag(), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, EllipticShape, testing::ValuesIn(kShapeCases), tarvik::test::PrintedName());

const EllipticCase kAnalogCases[] = {{1, 1.0, 0.5},  {2, 0.1, 0.05}, {3, 1.0, 0.5}, {4, 3.0, 2.0},
                                     {5, 0.5, 0.1},  {6, 1.0, 0.5},  {9, 0.2, 0.3}, {13, 1.0, 0.05},
                                     {17, 0.1, 1.0}, {24, 2.0, 0.2}, {30, 1.0, 0.5}};

class EllipticAnalogResponse : public testing::TestWithParam<EllipticCase>
{
};

// The prototype itself: equiripple between 0 dB and -ripple up to 1 rad/s, exactly -ripple there, and from
// (1 + rolloff) rad/s on never above the attenuation the degree equation gives, which it reaches at that
// edge.
TEST_P(EllipticAnalogResponse, MeetsRippleRolloffAndStopBand)
{
  const EllipticCase c = GetParam();
  Elliptic design;
  ASSERT_TRUE(design.Design(ParamsOf(c)));
  const double stopDb = StopAttenuationDb(c.order, c.rippleDb, c.rolloff);
  const double stopEdge = 1.0 + c.rolloff;

  EXPECT_NEAR(Db(AnalogMagnitude(design, 0.0)), c.order % 2 == 1 ? 0.0 : -c.rippleDb, 1e-9);
  EXPECT_NEAR(Db(AnalogMagnitude(design, 1.0)), -c.rippleDb, 1e-6);
  EXPECT_NEAR(Db(AnalogMagnitude(design, stopEdge)), -stopDb, 1e-4);
  for (int i = 0; i <= 2000; ++i)
  {
    const double omega = i / 2000.0;
    const double db = Db(AnalogMagnitude(design, omega));
    EXPECT_LE(db, 1e-6) << omega;
    EXPECT_GE(db, -c.rippleDb - 1e-6) << omega;
  }
  for (int i = 0; i <= 4000; ++i)
  {
    const double omega = stopEdge * std::pow(1e3, i / 4000.0);
    EXPECT_LE(Db(AnalogMagnitude(design, omega)), -stopDb + 1e-4) << omega;
  }
  // Between the edges the response falls from one band to the other.
  EXPECT_LT(Db(AnalogMagnitude(design, (1.0 + stopEdge) / 2.0)), -c.rippleDb);
  EXPECT_GT(Db(AnalogMagnitude(design, (1.0 + stopEdge) / 2.0)), -stopDb);
}

INSTANTIATE_TEST_SUITE_P(Designs, EllipticAnalogResponse, testing::ValuesIn(kAnalogCases), tarvik::test::PrintedName());

const EllipticCase kDigitalCases[] = {{1, 1.0, 0.5}, {2, 0.5, 0.2}, {3, 1.0, 0.5}, {4, 0.1, 1.0},
                                      {5, 2.0, 0.1}, {6, 1.0, 0.3}, {8, 0.5, 0.5}};

class EllipticDigitalResponse : public testing::TestWithParam<EllipticCase>
{
};

// Through the low-pass map at 2 kHz of 48 kHz: the same ripple up to the corner and the same stop band
// from the warped stop edge on, measured from the cascade.
TEST_P(EllipticDigitalResponse, CascadeMeetsRippleRolloffAndStopBand)
{
  const EllipticCase c = GetParam();
  DspOld::DesignParams params = ParamsOf(c);
  params.sampleRate = 48000.0;
  params.cutoffFrequency = 2000.0;
  Elliptic design;
  ASSERT_TRUE(design.Design(params));
  DspOld::PoleZeroLayoutSpace<kStorage> digital;
  DspOld::BilinearLowPass(params, digital, design);
  MultiStageFilter<8, 1> filter;
  DspOld::SetLayout(filter, digital);
  ASSERT_EQ(filter.GetNumStages(), (c.order + 1) / 2);

  const double corner = 2.0 * kPi * 2000.0 / 48000.0;
  const double warp = std::tan(corner / 2.0);
  const double stopCorner = 2.0 * std::atan((1.0 + c.rolloff) * warp);
  const double stopDb = StopAttenuationDb(c.order, c.rippleDb, c.rolloff);
  auto db = [&](double w) { return Db(std::abs(filter.Response(w))); };

  EXPECT_NEAR(db(0.0), c.order % 2 == 1 ? 0.0 : -c.rippleDb, 1e-8);
  EXPECT_NEAR(db(corner), -c.rippleDb, 1e-6);
  EXPECT_NEAR(db(stopCorner), -stopDb, 1e-4);
  for (int i = 0; i <= 1000; ++i)
  {
    const double w = 2.0 * std::atan(warp * i / 1000.0);
    EXPECT_LE(db(w), 1e-6) << w;
    EXPECT_GE(db(w), -c.rippleDb - 1e-6) << w;
  }
  for (int i = 0; i <= 2000; ++i)
  {
    const double w = 2.0 * std::atan((1.0 + c.rolloff) * warp * std::pow(1e4, i / 2000.0));
    EXPECT_LE(db(w), -stopDb + 1e-4) << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, EllipticDigitalResponse, testing::ValuesIn(kDigitalCases), tarvik::test::PrintedName());

TEST(EllipticDesign, EveryOrderInRangeConvergesToAStablePrototype)
{
  for (int n = 1; n <= DspOld::EllipticLowPass::kMaxOrder; ++n)
  {
    Elliptic design;
    ASSERT_TRUE(design.Design(ParamsOf({n, 1.0, 0.5}))) << n;
    EXPECT_TRUE(design.factorsConverged);
    for (int i = 0; i < n; ++i)
    {
      EXPECT_LT(design.poles.entries[i].real(), 0.0) << "order " << n << ", pole " << i;
      EXPECT_TRUE(std::isfinite(design.poles.entries[i].imag()));
    }
    EXPECT_NEAR(Db(AnalogMagnitude(design, 1.0)), -1.0, 1e-6) << n;
  }
}

// Outside its range a design writes no roots and reports failure, promptly.
TEST(EllipticDesign, UnusableParametersLeaveNoRoots)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const EllipticCase cases[] = {
      {0, 1.0, 0.5}, {-3, 1.0, 0.5}, {50, 1.0, 0.5}, {4, 0.0, 0.5}, {4, -1.0, 0.5}, {4, nan, 0.5},
      {4, inf, 0.5}, {4, 1.0, 0.0},  {4, 1.0, -0.5}, {4, 1.0, nan}, {5, 1.0, inf},
      // A rolloff lost in 1 + rolloff puts the stop edge on the pass edge: there is no elliptic filter.
      {4, 1.0, 1e-17}, {5, 1.0, 1.1e-16},
  };
  for (const EllipticCase& c : cases)
  {
    Elliptic design;
    design.Design(ParamsOf({4, 1.0, 0.5}));
    EXPECT_FALSE(design.Design(ParamsOf(c))) << testing::PrintToString(c);
    EXPECT_EQ(design.poles.count, 0) << testing::PrintToString(c);
    EXPECT_EQ(design.zeros.count, 0) << testing::PrintToString(c);
  }
  DspOld::AnalogPrototype<DspOld::EllipticLowPass, 4> small;
  EXPECT_FALSE(small.Design(ParamsOf({5, 1.0, 0.5})));
  EXPECT_EQ(small.poles.count, 0);
}

} // namespace
