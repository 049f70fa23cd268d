#pragma once

#include "tests/support/BlockSplits.h"
#include "tests/support/Signals.h"

// Independent references for the half-band tests: the coefficient sets written out again, the textbook
// all-pass recurrence in plain scalar form, and the frequency responses in closed form.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace halfband_test
{

using Complex = std::complex<double>;

// One set per doubling, host rate to 2x first.
inline const std::vector<std::vector<double>> kDoublingCoefficients{
    {0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671, 0.5610986978791953,
     0.6775400499741618, 0.769741833863227, 0.8398896248496389, 0.892260818003879, 0.9315419599631839,
     0.9620945483780842, 0.9878163707328959},
    {0.04189399199765617, 0.168903482439952, 0.39056077292116603, 0.7438957482684793},
    {0.05574868081130205, 0.24305119574153072, 0.646699131192682},
    {0.10717745346023573, 0.5309143535450456},
};

// Host-rate band that every factor must carry unchanged.
inline constexpr double kHostBandEdge = 0.49;

// Chain `chain` (0 or 1) of a set in the squared delay, at frequency f in cycles per raised-rate sample.
inline Complex ChainResponse(const std::vector<double>& c, int chain, double f)
{
  const Complex z2inv = std::polar(1.0, -4.0 * std::numbers::pi * f);
  Complex a = 1.0;
  for (std::size_t k = static_cast<std::size_t>(chain); k < c.size(); k += 2)
    a *= (c[k] + z2inv) / (1.0 + c[k] * z2inv);
  return a;
}

// The half-band low-pass H(z) = (A0(z^2) + z^-1 A1(z^2)) / 2 (unit gain at DC).
inline Complex HalfbandResponse(const std::vector<double>& c, double f)
{
  return 0.5 *
         (ChainResponse(c, 0, f) + std::polar(1.0, -2.0 * std::numbers::pi * f) * ChainResponse(c, 1, f));
}

// Up through doublings `level` .. levels-1 and back down with nothing in between, at frequency f in cycles
// per sample of the rate entering doubling `level`. Interpolating by 2, filtering with 2H and 2H and
// keeping the odd samples gives R(w) = sum over the two images p = w/2, w/2 + pi of e^(jp) H(p)^2 R'(p),
// where R' is the same for the next doubling (1 past the last).
inline Complex RoundTripResponse(int level, int levels, double f)
{
  if (level == levels)
    return 1.0;
  const auto& c = kDoublingCoefficients[static_cast<std::size_t>(level)];
  Complex sum = 0.0;
  for (const double p : {0.5 * f, 0.5 * f + 0.5})
  {
    const Complex h = HalfbandResponse(c, p);
    sum += std::polar(1.0, 2.0 * std::numbers::pi * p) * h * h * RoundTripResponse(level + 1, levels, p);
  }
  return sum;
}

// Group delay at DC of the round trip in host samples: a section (c + z^-1) / (1 + c z^-1) delays DC by
// (1 - c) / (1 + c) samples of its own rate, and doubling d runs at 2^d times the host rate.
inline double RoundTripDcDelay(int levels)
{
  double delay = 0.0;
  for (int d = 0; d < levels; ++d)
  {
    double sections = 0.0;
    for (const double c : kDoublingCoefficients[static_cast<std::size_t>(d)])
      sections += (1.0 - c) / (1.0 + c);
    delay += sections / std::ldexp(1.0, d);
  }
  return delay;
}

// Discrete-time Fourier transform of h at f cycles per sample. The phasor is rotated step by step and set
// afresh every few samples, which keeps its error near rounding at a fraction of the cost of sin and cos.
inline Complex Spectrum(const std::vector<double>& h, double f)
{
  constexpr std::size_t kStretch = 64;
  const Complex step = std::polar(1.0, -2.0 * std::numbers::pi * f);
  Complex sum = 0.0;
  for (std::size_t start = 0; start < h.size(); start += kStretch)
  {
    const double cycles = f * static_cast<double>(start);
    Complex phasor = std::polar(1.0, -2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
    const std::size_t end = std::min(start + kStretch, h.size());
    for (std::size_t n = start; n < end; ++n)
    {
      sum += h[n] * phasor;
      phasor *= step;
    }
  }
  return sum;
}

// h without the tail that lies below floor (the decaying end of an impulse response).
inline std::vector<double> WithoutTail(std::vector<double> h, double floor)
{
  while (!h.empty() && std::abs(h.back()) < floor)
    h.pop_back();
  return h;
}

// The all-pass recurrence w = (v - y) c + x in plain scalar form, one section after another, with no vector
// lanes: the stages' two-lane kernels must give exactly its samples.
class ReferenceChains
{
public:
  explicit ReferenceChains(std::vector<double> coefficients)
      : c(std::move(coefficients)), x(c.size(), 0.0), y(c.size(), 0.0)
  {
  }

  // a enters chain 0, b chain 1
  void Run(double& a, double& b)
  {
    for (std::size_t k = 0; k < c.size(); ++k)
    {
      double& v = (k % 2 == 0) ? a : b;
      const double difference = v - y[k];
      const double product = difference * c[k];
      const double w = product + x[k];
      x[k] = v;
      y[k] = w;
      v = w;
    }
  }

  std::vector<double> Upsample(const std::vector<double>& input)
  {
    std::vector<double> out;
    for (const double s : input)
    {
      double a = s;
      double b = s;
      Run(a, b);
      out.push_back(a);
      out.push_back(b);
    }
    return out;
  }

  std::vector<double> Downsample(const std::vector<double>& input)
  {
    std::vector<double> out;
    for (std::size_t i = 0; i + 1 < input.size(); i += 2)
    {
      double a = input[i + 1];
      double b = input[i];
      Run(a, b);
      const double sum = b + a;
      out.push_back(sum * 0.5);
    }
    return out;
  }

private:
  std::vector<double> c;
  std::vector<double> x;
  std::vector<double> y;
};

inline std::vector<double> Noise(std::size_t count, unsigned seed, double amplitude = 1.0)
{
  return tarvik::test::UniformNoise(count, seed, amplitude);
}

// Block sizes from 1 to maxBlock that add up to total.
inline std::vector<int> RandomSplit(int total, int maxBlock, unsigned seed)
{
  const std::vector<std::size_t> drawn = tarvik::test::RandomBlockSizes(
      static_cast<std::size_t>(total), seed, {1, static_cast<std::size_t>(maxBlock)});
  return std::vector<int>(drawn.begin(), drawn.end());
}

} // namespace halfband_test
