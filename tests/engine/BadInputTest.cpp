// No engine object can be poisoned by its input. A NaN or infinite sample is taken as silence, so
// everything after it is exactly what a twin that heard 0 there gives; a finite sample of any size is
// followed by exactly what follows one at +60 dBFS (1000), which the object's own time constants bring
// back. Each burst below once latched one of the objects: NaN or inf for good, or silence for minutes.
#include "engine/SampleGuard.h"
#include "tests/engine/EngineObjectCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
using namespace engine_cases;

struct Burst
{
  const char* name;
  double value;
  int length;
  bool alternating; // the sign flips from frame to frame
  double twin;      // what the twin hears instead, with the same signs
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

const Burst kBursts[] = {
    {"one NaN", std::numeric_limits<double>::quiet_NaN(), 1, false, 0.0},
    {"one +inf", kInf, 1, false, 0.0},
    {"alternating inf", kInf, 32, true, 0.0},
    {"one 1e300", 1e300, 1, false, kLargestSample},
    {"alternating largest", kMax, 64, true, kLargestSample},
    {"block of 1.2e308", 1.2e308, 512, false, kLargestSample},
    {"four frames of 1.3e154", 1.3e154, 4, false, kLargestSample},
    {"one -1e200", -1e200, 1, false, -kLargestSample},
};

Stereo WithBurst(const Stereo& signal, int at, const Burst& burst, bool twin)
{
  Stereo out = signal;
  for (int i = 0; i < burst.length; ++i)
  {
    const double sign = burst.alternating && i % 2 ? -1.0 : 1.0;
    const double v = sign * (twin ? burst.twin : burst.value);
    out.left[static_cast<std::size_t>(at + i)] = v;
    out.right[static_cast<std::size_t>(at + i)] = v;
  }
  return out;
}

template <typename Case> class BadInput : public testing::Test
{
};

TYPED_TEST_SUITE(BadInput, Cases, CaseNames);

TYPED_TEST(BadInput, RecoversAsAfterSilenceOrAfterPlusSixtyDecibels)
{
  using Case = TypeParam;
  const Stereo before = Noise(5, 0.1, kRate / 10);
  const Stereo after = Noise(6, 0.1, kRate / 2);
  for (const Burst& burst : kBursts)
  {
    auto hit = Case::Make();
    auto twin = Case::Make();
    const std::vector<double> hitOut = Case::Run(*hit, WithBurst(before, 1000, burst, false));
    const std::vector<double> twinOut = Case::Run(*twin, WithBurst(before, 1000, burst, true));
    for (double v : hitOut)
      ASSERT_TRUE(std::isfinite(v)) << burst.name;
    if (burst.twin == 0.0)
    {
      EXPECT_EQ(hitOut, twinOut) << burst.name;
    }
    EXPECT_EQ(Case::Run(*hit, after), Case::Run(*twin, after)) << burst.name;
  }
}

TEST(CompressorDetector, InfiniteStepsCountAsSilenceAndHugeOnesAsPlusSixtyDecibels)
{
  for (int release : {0, CompressorChannel::kAutoReleaseIndex})
  {
    CompressorChannel hit;
    hit.SetSampleRate(kRate);
    hit.SetRelease(release);
    CompressorChannel twin = hit;
    for (const auto& [bad, good] :
         {std::pair{kInf, 0.0}, {-kInf, 0.0}, {1e308, kLargestSample}, {-1e300, kLargestSample}})
    {
      EXPECT_EQ(hit.DetectorStep(bad), twin.DetectorStep(good)) << bad;
      for (int i = 0; i < 100; ++i)
        ASSERT_EQ(hit.DetectorStep(0.25), twin.DetectorStep(0.25)) << bad;
    }
  }
}

TEST(MissingBuffers, DoNothing)
{
  AnalogStage stage(0.0);
  stage.Process(nullptr, 64);
  CompressorChannel channel;
  channel.Process(nullptr, 64);
  EXPECT_EQ(channel.CurrentGain(), 1.0);
  // Nothing moved: the stage still gives a fresh stage's samples.
  AnalogStage fresh(0.0);
  const Stereo probe = Noise(9, 0.3, 512);
  EXPECT_EQ(Stage<0>::Run(stage, probe), Stage<0>::Run(fresh, probe));
}

// A silent input must bring every state to exactly 0 rather than onto subnormal numbers, which would
// make the objects many times slower for as long as the silence lasts.
TEST(SilenceAfterABurst, SettlesOnZeroNeverOnSubnormals)
{
  const Stereo burst = Noise(8, 0.5, kRate / 10);
  const Stereo silence{std::vector<double>(kRate), std::vector<double>(kRate)};
  auto normalOrZero = [](double v) { return std::fpclassify(v) != FP_SUBNORMAL; };

  {
    // The fastest release falls by a factor of e every 90 ms: from 1 to subnormal in about a minute.
    CompressorChannel channel;
    channel.SetSampleRate(kRate);
    channel.SetThreshold(-40.0);
    channel.SetRatio(2);
    channel.SetRelease(0);
    Compressor::Run(channel, burst);
    for (int second = 0; second < 70; ++second)
    {
      Compressor::Run(channel, silence);
      ASSERT_TRUE(normalOrZero(channel.MainFollower().state)) << second;
      ASSERT_TRUE(normalOrZero(channel.SlowFollower().state)) << second;
    }
    EXPECT_EQ(channel.MainFollower().state, 0.0);
  }
  {
    auto oversampler = Oversampler::Make();
    Oversampler::Run(*oversampler, burst);
    std::vector<double> out;
    for (int second = 0; second < 2; ++second)
    {
      out = Oversampler::Run(*oversampler, silence);
      for (double v : out)
        ASSERT_TRUE(normalOrZero(v)) << second;
    }
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; }));
  }
  {
    auto meter = Meter::Make();
    Meter::Run(*meter, burst);
    for (int second = 0; second < 30; ++second)
    {
      Meter::Run(*meter, silence);
      ASSERT_TRUE(normalOrZero(meter->PeakFollower().state)) << second;
      ASSERT_TRUE(normalOrZero(meter->VuFollower().state)) << second;
    }
    EXPECT_EQ(meter->VuFollower().state, 0.0);
  }
}
} // namespace
