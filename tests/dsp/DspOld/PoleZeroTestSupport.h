#pragma once

#include "dsp/DspOld/PoleZeroLayout.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace DspOldTest
{

using Complex = std::complex<double>;

inline const Complex kInfinite{std::numeric_limits<double>::infinity(), 0.0};

// Writes the given roots and gain point into a layout, as a design would.
inline void FillLayout(DspOld::PoleZeroLayout& layout, const std::vector<Complex>& poles,
                       const std::vector<Complex>& zeros, double normalW = 0.0, double normalGain = 1.0)
{
  for (std::size_t i = 0; i < poles.size(); ++i)
    layout.poles.entries[i] = poles[i];
  for (std::size_t i = 0; i < zeros.size(); ++i)
    layout.zeros.entries[i] = zeros[i];
  layout.poles.count = static_cast<int32_t>(poles.size());
  layout.zeros.count = static_cast<int32_t>(zeros.size());
  layout.normalW = normalW;
  layout.normalGain = normalGain;
}

inline std::vector<Complex> Poles(const DspOld::PoleZeroLayout& layout)
{
  return {layout.poles.entries, layout.poles.entries + layout.poles.count};
}

inline std::vector<Complex> Zeros(const DspOld::PoleZeroLayout& layout)
{
  return {layout.zeros.entries, layout.zeros.entries + layout.zeros.count};
}

// Product of the digital factors (e^-jw - q) over the zeros and 1 / (1 - p e^-jw) over the poles, before
// any gain normalisation.
inline Complex DigitalProduct(const std::vector<Complex>& poles, const std::vector<Complex>& zeros, double w)
{
  const Complex zInv = std::polar(1.0, -w);
  Complex h = 1.0;
  for (const Complex q : zeros)
    h *= zInv - q;
  for (const Complex p : poles)
    h /= 1.0 - p * zInv;
  return h;
}

// The analog Butterworth low pass of order n with unit edge: poles on the unit circle in the left half
// plane, every zero at infinity.
inline std::vector<Complex> ButterworthAnalogPoles(int n)
{
  std::vector<Complex> poles;
  for (int k = 0; k < n; ++k)
    poles.push_back(std::polar(1.0, std::numbers::pi / 2 + (2 * k + 1) * std::numbers::pi / (2 * n)));
  return poles;
}

inline double Db(double magnitude)
{
  return 20.0 * std::log10(magnitude);
}

inline double FromDb(double db)
{
  return std::pow(10.0, db / 20.0);
}

} // namespace DspOldTest
