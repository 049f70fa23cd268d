/*
 * Maps analog prototype roots into the z plane: low and high pass give each root one image through
 * a pre-warping factor, band pass and band stop give it two, the roots of a quadratic set by the
 * clamped band edges. The layout forms map poles, then zeros, then set the gain point. The band
 * forms store their edges, which BandStopZerosAtInfinity reads, so it must run after a band-stop
 * map.
 */
#include "dsp/DspOld/BilinearTransforms.h"

#include <cmath>
#include <numbers>

namespace DspOld
{

namespace
{

constexpr double kPi = std::numbers::pi;
// The band edges stay this far inside (0, pi), where the band maps lose their precision.
constexpr double kEdgeMargin = 1e-8;

double PrewarpFactor(const DesignParams& params)
{
  // k = tan(pi fc / fs): a cutoff of a quarter of the rate gives k = 1.
  return std::tan(kPi * params.cutoffFrequency / params.sampleRate);
}

Complex LowPassImage(double k, Complex c)
{
  if (IsInfiniteRoot(c))
    return {-1.0, 0.0};
  // Expands (1 + kc) / (1 - kc) by the conjugate of its denominator, so den is |1 - kc|^2. For k =
  // 1 and c = -1: kx = -1, den = 4, z = 0.
  const double kx = k * c.real();
  const double ky = k * c.imag();
  const double den = (1.0 - kx) * (1.0 - kx) + ky * ky;
  return {((1.0 + kx) * (1.0 - kx) - ky * ky) / den, 2.0 * ky / den};
}

Complex HighPassImage(double k, Complex c)
{
  // A zero at infinity lands at z = 1, DC.
  if (IsInfiniteRoot(c))
    return {1.0, 0.0};
  const double xk = c.real() / k;
  const double yk = c.imag() / k;
  const double den = (1.0 - xk) * (1.0 - xk) + yk * yk;
  return {((-1.0 - xk) * (1.0 - xk) + yk * yk) / den, -2.0 * yk / den};
}

template <class Image>
void MapEachValue(double k, ComplexList& digital, const ComplexList& analog, Image image)
{
  const int n = analog.Used();
  // Without a positive pre-warping factor (cutoff 0, at or above half the rate, or not a number) there is
  // no filter to map to.
  if (!(k > 0.0) || !digital.CanHold(n))
  {
    digital.count = 0;
    return;
  }
  for (int i = 0; i < n; ++i)
    digital.entries[i] = image(k, analog.entries[i]);
  digital.count = n;
}

void StoreEdges(BandEdges& edges, const DesignParams& params)
{
  // The band is centred on 2 pi fc / fs and is 2 pi widthFrequency wide: fc / fs = 0.1 with width
  // 0.05 gives edges 0.15 pi and 0.25 pi.
  double lower = 2.0 * kPi * params.centerFrequency / params.sampleRate - kPi * params.widthFrequency;
  double upper = 2.0 * kPi * params.widthFrequency + lower;
  // The negated test also replaces a NaN lower edge with the margin; upper, computed from it
  // first, stays NaN and IsUsable rejects it.
  if (!(lower >= kEdgeMargin))
    lower = kEdgeMargin;
  if (upper > kPi - kEdgeMargin)
    upper = kPi - kEdgeMargin;
  edges.lowerEdge = lower;
  edges.upperEdge = upper;
}

// A band of zero or negative width (or an edge that is not a number) has no map: its scale factor
// divides by zero.
bool IsUsable(const BandEdges& edges)
{
  return edges.upperEdge > edges.lowerEdge;
}

double CentreRatio(const BandEdges& edges)
{
  // a is the cosine of the band's centre over the cosine of its half width, and both band maps use
  // it.
  return std::cos((edges.upperEdge + edges.lowerEdge) / 2.0) /
         std::cos((edges.upperEdge - edges.lowerEdge) / 2.0);
}

Complex UnitBilinear(Complex c)
{
  return (1.0 + c) / (1.0 - c);
}

struct BandPassMap
{
  // x's initializer reads a and b, so the fields must stay declared in this order.
  explicit BandPassMap(const BandEdges& edges)
      : a(CentreRatio(edges)), b(1.0 / std::tan((edges.upperEdge - edges.lowerEdge) / 2.0)),
        x(b * b * (a * a - 1.0))
  {
  }

  Complex Image(int selector, Complex mapped) const
  {
    // Each image is a root of a quadratic in z: v is its discriminant and the selector picks the
    // sign of its root, so one analog value gives two.
    const Complex v = (4.0 * (x + 1.0) * mapped + 8.0 * (x - 1.0)) * mapped + 4.0 * (x + 1.0);
    const Complex s = PrincipalSqrt(v);
    const Complex d = 2.0 * (b - 1.0) * mapped + 2.0 * (b + 1.0);
    const Complex centre = 2.0 * a * b * mapped + 2.0 * a * b;
    return (selector % 2 == 0 ? centre - s : centre + s) / d;
  }

  double a;
  double b;
  double x;
};

struct BandStopMap
{
  explicit BandStopMap(const BandEdges& edges)
      : a(CentreRatio(edges)), b(std::tan((edges.upperEdge - edges.lowerEdge) / 2.0))
  {
  }

  Complex Image(int selector, Complex mapped) const
  {
    const double a2 = a * a;
    const double b2 = b * b;
    // With mapped = -1, u reduces to 16a^2 - 16 and d to 2: the case BandStopZerosAtInfinity
    // writes out directly.
    const Complex u =
        (4.0 * (b2 + a2 - 1.0) * mapped + 8.0 * (b2 - a2 + 1.0)) * mapped + 4.0 * (a2 + b2 - 1.0);
    const Complex s = PrincipalSqrt(u);
    const Complex d = (b + 1.0) + (b - 1.0) * mapped;
    const Complex centre = a - a * mapped;
    return (selector % 2 == 0 ? centre + s / 2.0 : centre - s / 2.0) / d;
  }

  double a;
  double b;
};

// Writes the two images of every analog value, or leaves the digital list empty when it cannot.
template <class Map, class Infinite>
void MapBand(const BandEdges& edges, ComplexList& digital, const ComplexList& analog, Infinite atInfinity)
{
  const int n = analog.Used();
  // Each analog value needs two slots, so the list must hold twice as many.
  if (!IsUsable(edges) || n > digital.capacity / 2)
  {
    digital.count = 0;
    return;
  }
  const Map map(edges);
  for (int i = 0; i < n; ++i)
  {
    const Complex c = analog.entries[i];
    // Each pair sits at 2i and 2i + 1, even selector first.
    for (int selector = 0; selector < 2; ++selector)
      digital.entries[2 * i + selector] =
          IsInfiniteRoot(c) ? atInfinity(map, selector) : map.Image(selector, UnitBilinear(c));
  }
  digital.count = 2 * n;
}

Complex BandPassAtInfinity(const BandPassMap&, int selector)
{
  // A band-pass zero at infinity splits into one at Nyquist and one at DC.
  return {selector == 0 ? -1.0 : 1.0, 0.0};
}

Complex BandStopAtInfinity(const BandStopMap& map, int selector)
{
  return map.Image(selector, {-1.0, 0.0});
}

// Above a quarter of the rate the band sits nearer Nyquist than DC, so the gain is fixed at DC.
double FarEnd(const DesignParams& params)
{
  return params.centerFrequency / params.sampleRate < 0.25 ? kPi : 0.0;
}

} // namespace

void BilinearLowPassList(const DesignParams& params, ComplexList& digital, const ComplexList& analog)
{
  MapEachValue(PrewarpFactor(params), digital, analog, LowPassImage);
}

void BilinearLowPass(const DesignParams& params, PoleZeroLayout& digital, const PoleZeroLayout& analog)
{
  BilinearLowPassList(params, digital.poles, analog.poles);
  BilinearLowPassList(params, digital.zeros, analog.zeros);
  digital.normalW = analog.normalW;
  digital.normalGain = analog.normalGain;
}

void BilinearHighPassList(const DesignParams& params, ComplexList& digital, const ComplexList& analog)
{
  MapEachValue(PrewarpFactor(params), digital, analog, HighPassImage);
}

void BilinearHighPass(const DesignParams& params, PoleZeroLayout& digital, const PoleZeroLayout& analog)
{
  BilinearHighPassList(params, digital.poles, analog.poles);
  BilinearHighPassList(params, digital.zeros, analog.zeros);
  // A gain point at DC (0) moves to Nyquist (pi), and a shelf's pi moves to 0.
  digital.normalW = kPi - analog.normalW;
  digital.normalGain = analog.normalGain;
}

void BilinearBandPassList(BandEdges& edges, const DesignParams& params, ComplexList& digital,
                          const ComplexList& analog)
{
  StoreEdges(edges, params);
  MapBand<BandPassMap>(edges, digital, analog, BandPassAtInfinity);
}

Complex BandPassValue(const BandEdges& edges, int selector, Complex mapped)
{
  return BandPassMap(edges).Image(selector, mapped);
}

void BilinearBandPass(BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital,
                      const PoleZeroLayout& analog)
{
  BilinearBandPassList(edges, params, digital.poles, analog.poles);
  BilinearBandPassList(edges, params, digital.zeros, analog.zeros);
  // A prototype normalised at DC is normalised at the band's pre-warped centre: for edges 0.15 pi
  // and 0.25 pi, 2 atan(sqrt(0.2401 x 0.4142)) is about 0.194 pi, a little below the arithmetic
  // centre. Any other gain point takes FarEnd.
  if (analog.normalW == 0.0)
    digital.normalW =
        2.0 * std::atan(std::sqrt(std::tan(edges.upperEdge / 2.0) * std::tan(edges.lowerEdge / 2.0)));
  else
    digital.normalW = FarEnd(params);
  digital.normalGain = analog.normalGain;
}

void BilinearBandStopList(BandEdges& edges, const DesignParams& params, ComplexList& digital,
                          const ComplexList& analog)
{
  StoreEdges(edges, params);
  MapBand<BandStopMap>(edges, digital, analog, BandStopAtInfinity);
}

Complex BandStopValue(const BandEdges& edges, int selector, Complex mapped)
{
  return BandStopMap(edges).Image(selector, mapped);
}

void BilinearBandStop(BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital,
                      const PoleZeroLayout& analog)
{
  BilinearBandStopList(edges, params, digital.poles, analog.poles);
  BilinearBandStopList(edges, params, digital.zeros, analog.zeros);
  digital.normalW = FarEnd(params);
  digital.normalGain = analog.normalGain;
}

void BandStopZerosAtInfinity(const BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital)
{
  // Reads the edges an earlier band-stop map stored, so it must follow BilinearBandStop for the
  // same params.
  ComplexList& zeros = digital.zeros;
  const int order = std::max(0, static_cast<int>(params.order));
  if (!IsUsable(edges) || order > zeros.capacity / 2)
  {
    zeros.count = 0;
    return;
  }
  const double a = CentreRatio(edges);
  // Equal to BandStopMap::Image at mapped = -1: d is 2 and the centre 2a, so the zeros are a plus
  // or minus a quarter of the root of 16a^2 - 16.
  const Complex quarterRoot = PrincipalSqrt({16.0 * a * a - 16.0, 0.0}) / 4.0;
  for (int i = 0; i < 2 * order; ++i)
    zeros.entries[i] = i % 2 == 0 ? a + quarterRoot : a - quarterRoot;
  zeros.count = 2 * order;
}

} // namespace DspOld
