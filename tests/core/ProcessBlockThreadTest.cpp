// Both threads at work at once: the main thread moves every parameter (as the page, the idle hook and a
// state recall do) and drains the host notifications, while the audio thread takes host automation and
// processes blocks. Run under ThreadSanitizer.
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace tarvik_test;

namespace
{

TEST(ProcessBlockThreads, EveryParameterMovesFromTheMainThreadWhileTheAudioThreadProcesses)
{
  Harness h(48000, 128);
  std::atomic<bool> audioDone{false};
  std::atomic<int> blocks{0};

  std::thread audio(
      [&]
      {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto l = Sine(0.7, 300, 48000, 128), r = Sine(0.5, 450, 48000, 128);
        auto first = l, second = r;
        h.Process(first, second); // from here on this is the audio thread
        for (int b = 0; b < 400; ++b)
        {
          const int idx = static_cast<int>(rng() % kNumParams);
          if (idx != kBypass) // keep the chain running
          {
            const iplug::IParam& p = *h.plugin->ParamAt(idx);
            h.Automate(idx, p.Min() + unit(rng) * (p.Max() - p.Min()));
          }
          h.plugin->SetTransportIsRunning(b % 50 != 49);
          auto bl = l, br = r;
          h.Process(bl, br);
          for (double x : bl)
            ASSERT_TRUE(std::isfinite(x));
          blocks.fetch_add(1, std::memory_order_relaxed);
        }
        audioDone.store(true, std::memory_order_release);
      });

  std::mt19937 rng(2);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int rounds = 0;
  while (!audioDone.load(std::memory_order_acquire))
  {
    for (int idx = 0; idx < kNumParams; ++idx)
    {
      if (idx == kBypass)
        continue;
      h.plugin->SetParamAndNotifyHost(idx, unit(rng));
    }
    if (++rounds % 10 == 0)
      h.plugin->ApplyEveryParam(iplug::kSourceRecall);
    h.plugin->DrainHostNotifications();
    h.plugin->TakeUiRefreshPending();
    (void)h.plugin->BlockMinGain();
    (void)h.plugin->LastSampleRate();
  }
  audio.join();
  h.plugin->DrainHostNotifications();
  EXPECT_EQ(blocks.load(), 400);
  EXPECT_GT(rounds, 0);
}

} // namespace
