// Both threads at work at once: the main thread moves every parameter (as the page, the idle hook and a
// state recall do) and drains the host notifications, while the audio thread takes host automation and
// processes blocks. Run under ThreadSanitizer.
#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace tarvik_test;

namespace
{

TEST(ProcessBlockThreads, EveryParameterMovesFromTheMainThreadWhileTheAudioThreadProcesses)
{
  Harness h(48000, 128);
  std::atomic<bool> audioDone{false};
  std::atomic<int> blocks{0};
  // Set once the main thread has done a round: on a busy machine the audio thread could otherwise
  // process every block before the main thread's first round.
  std::atomic<bool> mainRunning{false};

  std::thread audio(
      [&]
      {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto l = Sine(0.7, 300, 48000, 128), r = Sine(0.5, 450, 48000, 128);
        auto first = l, second = r;
        h.Process(first, second); // from here on this is the audio thread
        while (!mainRunning.load())
          std::this_thread::yield();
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
    mainRunning.store(true);
  }
  audio.join();
  h.plugin->DrainHostNotifications();
  EXPECT_EQ(blocks.load(), 400);
  EXPECT_GT(rounds, 0);
}

// What a compressor does with its settings, as samples: a copy of it, cleared, compresses a probe.
std::vector<double> Compressed(const CompressorChannel& compressor)
{
  CompressorChannel copy = compressor;
  copy.Reset();
  auto probe = Sine(2.0, 700.0, 48000.0, 2048);
  copy.Process(probe.data(), static_cast<int>(probe.size()));
  return probe;
}

// The page and host automation move the same settings at once, for a long run. However their changes
// interleave, the engine ends with the settings of the final values: exactly those of a fresh instance
// given them, automatic release and the attack's blend under it included.
TEST(ProcessBlockThreads, ThePageAndTheHostMovingTheSameSettingsLeaveTheSettingsOfTheFinalValues)
{
  constexpr int kMoved[] = {kThreshold, kRatio, kAttack, kRelease, kOversampling};
  Harness h(48000, 128);
  std::atomic<bool> audioDone{false};

  std::thread audio(
      [&]
      {
        std::mt19937 rng(3);
        auto l = Sine(0.7, 300, 48000, 128), r = l;
        for (int b = 0; b < 3000; ++b)
        {
          const int idx = kMoved[rng() % std::size(kMoved)];
          const iplug::IParam& p = *h.plugin->ParamAt(idx);
          h.Automate(idx, p.Min() + static_cast<double>(rng() % 1000) / 999.0 * (p.Max() - p.Min()));
          auto bl = l, br = r;
          h.Process(bl, br);
        }
        audioDone.store(true, std::memory_order_release);
      });

  std::mt19937 rng(4);
  while (!audioDone.load(std::memory_order_acquire))
  {
    const int idx = kMoved[rng() % std::size(kMoved)];
    const iplug::IParam& p = *h.plugin->ParamAt(idx);
    h.plugin->SetParamAndNotifyHost(
        idx, Normalised(*h.plugin, idx,
                        p.Min() + static_cast<double>(rng() % 1000) / 999.0 * (p.Max() - p.Min())));
  }
  audio.join();
  // One more block takes what the page changed last.
  auto l = Sine(0.7, 300, 48000, 128), r = l;
  h.Process(l, r);

  Harness fresh(48000, 128);
  for (const int idx : kMoved)
    fresh.Automate(idx, Value(*h.plugin, idx));
  auto fl = Sine(0.7, 300, 48000, 128), fr = fl;
  fresh.Process(fl, fr);

  EXPECT_EQ(h.plugin->Oversampler().Factor(), fresh.plugin->Oversampler().Factor());
  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(c);
    EXPECT_EQ(h.plugin->Compressor(c).MainFollower().sampleRate.load(),
              fresh.plugin->Compressor(c).MainFollower().sampleRate.load());
    EXPECT_EQ(Compressed(h.plugin->Compressor(c)), Compressed(fresh.plugin->Compressor(c)));
  }
}
} // namespace
