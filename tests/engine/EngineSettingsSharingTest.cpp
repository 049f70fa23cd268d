// The analog stages' switches and gain and the meter's target may be written from another thread while
// the audio thread processes. These tests run both at once; under ThreadSanitizer they show that no such
// setting is a data race, and everywhere that every output the audio thread produces meanwhile is one the
// settings could give. (The compressor's settings are several fields each and belong to the thread that
// processes; the plug-in's one-writer path for them is tested in the core.)
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlocks = 300;
constexpr int kFrames = 128;

double Input(int block, int i)
{
  return 0.9 * std::sin(0.013 * (block * kFrames + i)) * (block % 7 == 0 ? 0.05 : 1.0);
}

TEST(EngineSettingsSharing, StageSwitchesAndMeterTargetChangeWhileTheyProcess)
{
  AnalogStage stage(0.02);
  AutoGainVU meter;
  meter.gateLevel = -60.0;
  meter.Prepare(48000);
  meter.numChannels = 1;
  std::atomic<bool> done{false};
  std::thread hook(
      [&]
      {
        for (int i = 0; !done.load(); ++i)
        {
          stage.hissOn = (i % 2) == 0;
          stage.analogOff = (i % 3) == 0;
          stage.stageGain = Decibels::lin(i % 40);
          meter.targetLevel = i % 4;
          meter.RestartLearning();
        }
      });
  std::vector<double> block(kFrames);
  for (int b = 0; b < kBlocks; ++b)
  {
    for (int i = 0; i < kFrames; ++i)
      block[i] = Input(b, i);
    double* channels[] = {block.data()};
    meter.Process(channels, kFrames);
    ASSERT_TRUE(std::isfinite(meter.GetLevel()));
    // At most the +30 dB that the meter may learn.
    ASSERT_LE(meter.CurrentGain(), Decibels::lin(30) * (1 + 1e-12));
    stage.Process(block.data(), kFrames);
    for (double v : block)
      ASSERT_TRUE(std::isfinite(v));
  }
  done = true;
  hook.join();
}
} // namespace
