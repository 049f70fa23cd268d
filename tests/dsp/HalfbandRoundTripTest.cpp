/*
 * Measures the round trip of HalfbandOversampler on an impulse with a pass-through callback, for
 * every factor. The tests check that its magnitude is 1 across the host band and matches the
 * closed-form RoundTripResponse, and that its DC gain is 1 with a centroid equal to
 * RoundTripDcDelay.
 */
#include "dsp/HalfbandOversampler.h"
#include "tests/dsp/HalfbandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace halfband_test;

// Impulse response of the round trip at the host rate with a callback that passes the raised signal on.
std::vector<double> RoundTripImpulseResponse(int factorIndex, int length)
{
  HalfbandOversampler oversampler(factorIndex, true, 1, 1);
  oversampler.ResizeBuffers(length);
  std::vector<double> signal(static_cast<std::size_t>(length), 0.0);
  signal[0] = 1.0;
  double* channels[] = {signal.data()};
  oversampler.Process(channels, channels, length, 1, 1,
                      [](double** in, double** out, int frames) { std::copy_n(in[0], frames, out[0]); });
  return signal;
}

class HalfbandRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P(HalfbandRoundTrip, IsAnAllPassOverTheHostBand)
{
  const int factorIndex = GetParam();
  // The trimmed length must fall below 8192, so the response has died out within the buffer and
  // the spectrum is not cut off.
  const auto h = WithoutTail(RoundTripImpulseResponse(factorIndex, 8192), 1e-22);
  ASSERT_LT(h.size(), 8192u);

  for (int i = 0; i <= 196; ++i)
  {
    const double f = kHostBandEdge * i / 196;
    const Complex measured = Spectrum(h, f);
    EXPECT_NEAR(std::abs(measured), 1.0, 1e-9) << "at " << f;
    // The magnitude check alone would let phase errors through, so the complex response is also
    // compared with the closed form.
    ASSERT_LT(std::abs(measured - RoundTripResponse(0, factorIndex, f)), 1e-10) << "at " << f;
  }
}

TEST_P(HalfbandRoundTrip, DelaysDcByTheSumOfItsSections)
{
  const int factorIndex = GetParam();
  const auto h = RoundTripImpulseResponse(factorIndex, 8192);
  double moment = 0.0;
  double gain = 0.0;
  for (std::size_t n = 0; n < h.size(); ++n)
  {
    moment += static_cast<double>(n) * h[n];
    gain += h[n];
  }
  EXPECT_NEAR(gain, 1.0, 1e-12);
  EXPECT_NEAR(moment / gain, RoundTripDcDelay(factorIndex), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, HalfbandRoundTrip,
                         ::testing::Values(kFactor1x, kFactor2x, kFactor4x, kFactor8x, kFactor16x));

} // namespace
