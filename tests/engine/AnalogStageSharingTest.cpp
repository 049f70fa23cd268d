/*
 * Checks that an AnalogStage still gives only finite samples while a second thread keeps flipping
 * its hiss and analog-off switches and its gain. The hook runs until the audio loop sets done,
 * then it is joined.
 */
#include "engine/AnalogStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

// The parameter hook writes the switches and the gain from another thread while audio runs.
TEST(AnalogStageSharing, SettingsChangeWhileTheAudioThreadProcesses)
{
  AnalogStage stage(0.0);
  std::atomic<bool> done{false};
  std::thread hook(
      [&]
      {
        for (int i = 0; !done.load(); ++i)
        {
          stage.hissOn = (i % 2) == 0;
          stage.analogOff = (i % 3) == 0;
          stage.stageGain = 1.0 + (i % 5);
        }
      });
  std::vector<double> block(64);
  for (int b = 0; b < 400; ++b)
  {
    // The index b * 64 + i continues the same slow sine across all 400 blocks, so the input has no
    // jump at block edges.
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = std::sin(0.01 * double(b * 64 + int(i)));
    stage.Process(block.data(), int(block.size()));
    for (const double v : block)
      ASSERT_TRUE(std::isfinite(v));
  }
  done = true;
  hook.join();
}

} // namespace
