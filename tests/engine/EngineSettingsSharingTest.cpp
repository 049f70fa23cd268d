// The parameter hook writes engine settings from the main thread while the audio thread processes (and
// from the audio thread itself, for host automation). These tests run both at once; under
// ThreadSanitizer they show that no setting is a data race, and everywhere that every output the audio
// thread produces meanwhile is one the settings could give: finite, never louder than its input.
#include "engine/AnalogStage.h"
#include "engine/AutoGainVU.h"
#include "engine/CompressorChannel.h"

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

TEST(EngineSettingsSharing, CompressorSettersRunWhileItProcesses)
{
  CompressorChannel channels[2];
  for (CompressorChannel& c : channels)
    c.SetSampleRate(192000);
  std::atomic<bool> done{false};
  // The main thread: every setter the parameter hook calls, in the hook's order, over their whole ranges.
  std::thread hook([&] {
    for (int i = 0; !done.load(); ++i)
      for (CompressorChannel& c : channels)
      {
        c.SetThreshold(-50.0 + (i % 51));
        c.SetRatio(i % CompressorChannel::kRatioCount);
        c.SetAttack(i % CompressorChannel::kAttackCount);
        c.SetRelease((i / 3) % CompressorChannel::kReleaseCount);
        (void)c.Ratio();
      }
  });
  std::vector<double> block(kFrames);
  for (int b = 0; b < kBlocks; ++b)
  {
    // Host automation reaches the same setters on the audio thread between blocks.
    channels[0].SetRatio(b % CompressorChannel::kRatioCount);
    channels[1].SetRelease(b % CompressorChannel::kReleaseCount);
    for (CompressorChannel& c : channels)
    {
      for (int i = 0; i < kFrames; ++i)
        block[i] = Input(b, i);
      c.Process(block.data(), kFrames);
      for (int i = 0; i < kFrames; ++i)
        ASSERT_LE(std::fabs(block[i]), std::fabs(Input(b, i))) << b << " " << i;
      ASSERT_GT(c.CurrentGain(), 0.0);
      ASSERT_LE(c.CurrentGain(), 1.0);
    }
  }
  done = true;
  hook.join();
}

TEST(EngineSettingsSharing, StageSwitchesAndMeterTargetChangeWhileTheyProcess)
{
  AnalogStage stage(0.02);
  AutoGainVU meter;
  meter.gateLevel = -60.0;
  meter.Prepare(48000);
  meter.numChannels = 1;
  std::atomic<bool> done{false};
  std::thread hook([&] {
    for (int i = 0; !done.load(); ++i)
    {
      stage.hissOn = (i % 2) == 0;
      stage.analogOff = (i % 3) == 0;
      stage.stageGain = std::exp((i % 40) * 0.1151292546497);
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
    ASSERT_LE(meter.CurrentGain(), std::exp(30 * 0.1151292546497) * (1 + 1e-12));
    stage.Process(block.data(), kFrames);
    for (double v : block)
      ASSERT_TRUE(std::isfinite(v));
  }
  done = true;
  hook.join();
}
} // namespace
