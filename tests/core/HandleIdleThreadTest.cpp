// The idle hook ticking on the main thread while the audio thread processes with automatic attack and
// release on: the analyser's durations, the meter's gain and the page-refresh request cross between the
// threads. Run under ThreadSanitizer.
#include "PluginHarness.h"
#include "tests/editor/RecordingWebView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tarvik_test;

namespace
{

TEST(HandleIdleThreads, TheIdleHookTicksWhileTheAudioThreadProcessesWithAutomaticAttackAndRelease)
{
  Harness h(48000, 128);
  TarvikX8VBusCompressor& p = *h.plugin;
  RecordingWebView page;
  p.AttachWebView(&page);
  p.SetPageReady();
  p.SetParamAndNotifyHost(kAutoAttRel, 1.0);
  p.SetParamAndNotifyHost(kAutoGR, 1.0);

  constexpr int kBlocks = 1500; // 4 s of audio: the analyser's one-second window fills and evaluates
  std::atomic<bool> audioDone{false};
  // Set once the main thread has ticked: on a busy machine the audio thread could otherwise process every
  // block before the first tick.
  std::atomic<bool> ticking{false};
  std::thread audio(
      [&]
      {
        while (!ticking.load())
          std::this_thread::yield();
        const auto l = Sine(0.9, 220.0, 48000, 128 * 16);
        for (int b = 0; b < kBlocks; ++b)
        {
          std::vector<double> bl(l.begin() + (b % 16) * 128, l.begin() + (b % 16 + 1) * 128);
          for (std::size_t i = 0; i < bl.size(); i += 37)
            bl[i] *= 1.5; // crest-factor steps for the analyser
          auto br = bl;
          if (b % 300 == 150)
            h.Automate(kAutoAttRel, 1.0); // empties the analyser's lists on the audio thread
          if (b == kBlocks / 2)
            h.Prepare(44100, 128); // a reset replaces the analyser while the main thread reads it
          h.Process(bl, br);
        }
        audioDone.store(true, std::memory_order_release);
      });

  int ticks = 0;
  while (!audioDone.load(std::memory_order_acquire))
  {
    p.OnMainThreadTick();
    ++ticks;
    ticking.store(true);
    std::this_thread::yield();
  }
  audio.join();
  p.OnMainThreadTick();

  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(page.scripts.empty());
  EXPECT_GE(Value(p, kAttack), 0);
  EXPECT_LE(Value(p, kAttack), 5);
  EXPECT_GE(Value(p, kRelease), 0);
  EXPECT_LE(Value(p, kRelease), 3); // never "Auto"
}

} // namespace
