// A known signal through the whole plug-in, against levels computed here from the compressor's own
// definitions: its static curve reached through the oversampled chain, then dry/wet, makeup and trim.
#include "PluginHarness.h"
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace tarvik_test;

namespace
{

constexpr double k = Decibels::k;

// The compressor at ratio index 0 (1.8, gain to the power 2, 8 dB knee), threshold T dB, attack "30ms"
// (127.3854 ms in the engine), release ".1s" (90.24 ms), running at rate, fed a sine of peak A. With both
// followers far slower than the sine, the envelope e stands where the attack and release pulls of one period
// balance, and the gain g is the curve at e + lin(T), squared. The detector sees the output, A g |sin|.
struct StaticCurve
{
  double thresholdDb;
  double rate;

  double Curve(double levelDb) const
  {
    const double slope = 1.0 - 1.0 / 1.8, width = 8.0, lower = thresholdDb - width / 2,
                 upper = thresholdDb + width / 2;
    if (lower < levelDb && levelDb < upper)
      return -slope * (levelDb - lower) * (levelDb - lower) / (2 * width);
    return levelDb > thresholdDb ? std::min(0.0, (thresholdDb - levelDb) * slope) : 0.0;
  }

  double Envelope(double peak) const
  {
    const double kneeStart = std::exp((thresholdDb - 4.0) * k);
    const double attack = 1.0 - std::exp(-1.0 / (rate * 127.3854 / 1000));
    const double release = 1.0 - std::exp(-1.0 / (rate * 90.24 / 1000));
    constexpr int kSteps = 4000;
    std::vector<double> r(kSteps);
    for (int i = 0; i < kSteps; ++i)
    {
      const double d = peak * std::fabs(std::sin(std::numbers::pi * (i + 0.5) / kSteps));
      r[static_cast<std::size_t>(i)] = std::max(0.0, d * std::tanh(50 * d) - kneeStart);
    }
    double lo = 0.0, hi = peak;
    for (int it = 0; it < 100; ++it)
    {
      const double e = 0.5 * (lo + hi);
      double pull = 0.0;
      for (double x : r)
        pull += x > e ? attack * (x - e) : release * (x - e);
      (pull > 0 ? lo : hi) = e;
    }
    return 0.5 * (lo + hi);
  }

  // The steady gain for a sine of peak A at the compressor.
  double Gain(double amplitude) const
  {
    double lo = 0.0, hi = 1.0;
    for (int it = 0; it < 100; ++it)
    {
      const double g = 0.5 * (lo + hi);
      const double e = Envelope(amplitude * g);
      const double level = 20 * std::log10(e + std::exp(thresholdDb * k));
      const double wanted = std::exp(Curve(level) * k * 2);
      (wanted > g ? lo : hi) = g;
    }
    return 0.5 * (lo + hi);
  }
};

struct LevelCase
{
  double inputDb;
  double dryWet;
  double makeupDb;
  double outputTrimDb;
};

TEST(EndToEndLevels, SineLevelsFollowTheStaticCurveThroughTheOversampledChain)
{
  const LevelCase cases[] = {
      {-40, 100, 0, 0}, {-20, 100, 0, 0}, {-10, 100, 0, 0}, {-3, 100, 0, 0},
      {-10, 50, 0, 0},  {-10, 100, 6, 0}, {-6, 30, 4, -3},
  };
  const double rate = 48000, threshold = -20;
  const StaticCurve curve{threshold, 4 * rate}; // "Auto" at 48 kHz runs the compressors at 4x
  for (const LevelCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.inputDb << " dBFS, dry/wet " << c.dryWet << ", makeup "
                                    << c.makeupDb);
    Harness h(rate, 512);
    h.Automate(kAnalog, 0);
    h.Automate(kHiss, 0);
    h.Automate(kThreshold, threshold);
    h.Automate(kRatio, 0);
    h.Automate(kAttack, 5);
    h.Automate(kRelease, 0);
    h.Automate(kDryWet, c.dryWet);
    h.Automate(kMakeup, c.makeupDb);
    h.Automate(kOutputTrim, c.outputTrimDb);
    const double amplitude = std::pow(10.0, c.inputDb / 20);
    auto l = Sine(amplitude, 1000, rate, 4 * static_cast<std::size_t>(rate)), r = l;
    h.Render(l, r, 512);

    const double g = curve.Gain(amplitude);
    const double mix = c.dryWet / 100;
    const double expected = amplitude * (mix * g + (1 - mix)) *
                            std::pow(10.0, (c.makeupDb + c.outputTrimDb) / 20) / std::sqrt(2.0);
    const std::size_t end = l.size();
    // The model leaves out only the gain's ripple within a period and the filters' passband ripple, both
    // far below this bound.
    EXPECT_NEAR(Db(Rms(l, end - 24000, end) / expected), 0.0, 0.01);
    EXPECT_NEAR(Db(Rms(r, end - 24000, end) / expected), 0.0, 0.01);
  }
}

} // namespace
