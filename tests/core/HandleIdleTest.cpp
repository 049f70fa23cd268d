// The idle hook as the framework's timer runs it: what reaches the page in which order, what the automatic
// attack and release settle on, what happens before the engine's first reset and without an editor, and
// the timer itself (period per flavour, its thread, its end with the object).
#include "PluginHarness.h"
#include "core/IdleValues.h"
#include "engine/Decibels.h"
#include "tests/editor/RecordingWebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace tarvik_test;

namespace
{

// The refresh order of the page's values.
constexpr int kRefreshOrder[] = {kInputTrim, kOutputTrim, kAttack,    kRelease, kAutoGain,
                                 kAutoGR,    kAutoAttRel, kThreshold, kMakeup};

std::string Script(const char* format, int target, double value)
{
  char text[400];
  std::snprintf(text, sizeof text, format, target, value);
  return text;
}

std::string ValueScript(const TarvikX8VBusCompressor& plugin, int idx)
{
  return Script("SPVFD(%i, %f)", idx, iplug::NormalizedValue(*plugin.ParamAt(idx)));
}

std::string MeterScript(double blockMinGain)
{
  return Script("SCVFD(%i, %f)", 3, std::fabs(Decibels::kGainToDb * std::log(std::fabs(blockMinGain))));
}

// A plug-in as a host holds it on the main thread, with an open editor whose page is ready, unless the
// scene is built without one; reset at 48 kHz unless asked not to be.
struct IdleScene
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  TarvikX8VBusCompressor& p = *plugin;
  HostLog host;
  RecordingWebView page;

  explicit IdleScene(bool editorOpen = true, bool reset = true)
  {
    p.SetHostNotifications(&host);
#if defined(TARVIK_FLAVOUR_WIN_AAX)
    p.ApplyEveryParam(iplug::kSourceHostAutomation);
#else
    p.HostInitialize();
#endif
    p.SetConnectedInputCount(2);
    p.SetTransportIsRunning(true);
    if (editorOpen)
      OpenEditor();
    if (reset)
      Reset();
  }

  void OpenEditor()
  {
    p.AttachWebView(&page);
    p.SetPageReady();
    p.FlushScriptQueue();
  }

  void Reset(double rate = 48000.0, int block = 256)
  {
    p.SetSampleRate(rate);
    p.SetBlockSize(block);
    p.HandleReset();
  }

  // A host's parameter flush: a block of no frames, at which the engine takes the changes.
  void Flush()
  {
    double* none[2] = {nullptr, nullptr};
    p.ProcessBlock(none, none, 0);
  }

  // The page's own change of a parameter to a plain value.
  void Set(int idx, double plain)
  {
    p.SetParamAndNotifyHost(idx, Normalised(p, idx, plain));
  }

  void Process(std::vector<double> left)
  {
    std::vector<double> right = left;
    for (std::size_t start = 0; start < left.size(); start += 256)
    {
      const int n = static_cast<int>(std::min<std::size_t>(256, left.size() - start));
      double* channels[2] = {left.data() + start, right.data() + start};
      p.ProcessBuffers(channels, channels, n);
    }
  }

  // One tick of the idle timer; the scripts that reached the page during it.
  std::vector<std::string> Tick()
  {
    page.scripts.clear();
    p.OnMainThreadTick();
    return page.scripts;
  }

  // Every edit the host was told so far, the queued ones included, then forgotten.
  std::vector<std::pair<int, double>> TakeTold()
  {
    p.DrainHostNotifications();
    auto told = std::move(host.edits);
    host.edits.clear();
    return told;
  }
};

std::vector<std::string> RefreshScripts(const TarvikX8VBusCompressor& plugin)
{
  std::vector<std::string> scripts;
  for (int idx : kRefreshOrder)
    scripts.push_back(ValueScript(plugin, idx));
  return scripts;
}

TEST(HandleIdle, SendsTheNineValuesInTheirOrderThenTheMeterAndClearsTheRequest)
{
  IdleScene s;
  // Distinct values, so that any two scripts swapped show.
  s.Set(kThreshold, -17.0);
  s.Set(kAttack, 4);
  s.Set(kRelease, 2);
  s.Set(kMakeup, 3.5);
  s.Set(kInputTrim, -2.0);
  s.Set(kOutputTrim, 1.5);
  s.Set(kAutoGR, 1);
  s.Process(Sine(2.0, 1000.0, 48000.0, 2048)); // +6 dBFS: compressed
  const double minGain = s.p.BlockMinGain();
  ASSERT_LT(minGain, 1.0);
  ASSERT_TRUE(s.p.UiRefreshPending());

  const auto scripts = s.Tick();

  auto expected = RefreshScripts(s.p);
  expected.push_back(MeterScript(minGain));
  EXPECT_EQ(scripts, expected);
  EXPECT_FALSE(s.p.UiRefreshPending());
  // No new request: only the meter, whose last block still reduces the gain.
  EXPECT_EQ(s.Tick(), std::vector<std::string>{MeterScript(minGain)});
}

TEST(HandleIdle, SendsNoMeterReadingWithoutGainReduction)
{
  IdleScene s;
  s.Set(kCompIn, 0);
  s.Process(Sine(2.0, 1000.0, 48000.0, 2048));
  ASSERT_EQ(s.p.BlockMinGain(), 1.0);
  s.p.TakeUiRefreshPending();
  EXPECT_TRUE(s.Tick().empty());

  s.Set(kAutoGain, 0); // a request for the page
  EXPECT_EQ(s.Tick(), RefreshScripts(s.p));
}

TEST(HandleIdle, DoesNothingBeforeTheFirstResetAndTheRequestWaits)
{
  IdleScene s(true, false);
  ASSERT_EQ(s.p.LastSampleRate(), 0);
  s.Set(kAttack, 3);
  s.Set(kRelease, 4);
  s.Set(kAutoAttRel, 1);
  s.Set(kAutoGain, 0); // a request for the page
  ASSERT_TRUE(s.p.UiRefreshPending());
  s.TakeTold();

  for (int tick = 0; tick < 3; ++tick)
  {
    EXPECT_TRUE(s.Tick().empty());
    EXPECT_TRUE(s.TakeTold().empty());
  }
  EXPECT_EQ(Value(s.p, kAttack), 3);
  EXPECT_EQ(Value(s.p, kRelease), 4);
  EXPECT_TRUE(s.p.UiRefreshPending());

  s.Reset();
  const auto scripts = s.Tick();
  EXPECT_EQ(Value(s.p, kAttack), 0);
  EXPECT_EQ(Value(s.p, kRelease), 0);
  EXPECT_EQ(scripts, RefreshScripts(s.p));
}

// With nothing measured yet the estimates are 0: the shortest attack and release, at every tick, whatever
// the user chose meanwhile ("Auto" release included). The host hears of each that moved (and only of
// those: it records every edit it hears), the engine takes them and the page gets them on the same tick.
TEST(HandleIdle, AutomaticAttackAndReleaseWithoutMeasurementsTakeTheShortestAtEveryTick)
{
  IdleScene s;
  s.Set(kAutoAttRel, 1);
  struct Choice
  {
    int attack;
    int release;
  };
  for (const Choice& choice : {Choice{5, 4}, Choice{3, 2}, Choice{1, 3}, Choice{0, 0}})
  {
    s.Set(kAttack, choice.attack);
    s.Set(kRelease, choice.release);
    s.TakeTold();

    const auto scripts = s.Tick();

    EXPECT_EQ(Value(s.p, kAttack), 0) << choice.attack;
    EXPECT_EQ(Value(s.p, kRelease), 0) << choice.release;
    std::vector<std::pair<int, double>> told;
    if (choice.attack != 0)
      told.emplace_back(kAttack, 0.0);
    if (choice.release != 0)
      told.emplace_back(kRelease, 0.0);
    EXPECT_EQ(s.TakeTold(), told);
    EXPECT_EQ(scripts, RefreshScripts(s.p));
    s.Flush(); // the engine takes the settings at the next block
    CompressorChannel expected;
    expected.SetSampleRate(s.p.Compressor(0).MainFollower().sampleRate.load());
    expected.SetAttack(0);
    expected.SetRelease(0);
    for (int c = 0; c < 2; ++c)
    {
      EXPECT_EQ(s.p.Compressor(c).MainFollower().attackCoef.load(),
                expected.MainFollower().attackCoef.load());
      EXPECT_EQ(s.p.Compressor(c).MainFollower().releaseCoef.load(),
                expected.MainFollower().releaseCoef.load());
    }
  }
}

// A signal whose crest factor rises for one frame and falls for five, over and over: the rise list sets
// the attack (about 21 µs: "3ms") and the fall list the release (about 104 µs: ".6s"), from every duration
// the lists hold, which the tick leaves as they are.
TEST(HandleIdle, AutomaticAttackAndReleaseFollowTheAnalysersEstimates)
{
  IdleScene s;
  s.Set(kAutoAttRel, 1);
  constexpr double kPattern[] = {0.1, 0.9, 0.7, 0.5, 0.3, 0.2};
  std::vector<double> signal(48000 * 2);
  for (std::size_t i = 0; i < signal.size(); ++i)
    signal[i] = kPattern[i % 6];
  s.Process(signal);

  auto& analyser = const_cast<SharedAttackReleaseAnalyser&>(s.p.Analyser()); // this test is every thread
  std::vector<double> rise, fall;
  analyser.CopyDurations(rise, fall);
  ASSERT_FALSE(rise.empty());
  ASSERT_FALSE(fall.empty());
  const int attack = tarvik::AutoAttackIndex(AttackReleaseAnalyser::EstimateDuration(rise));
  const int release = tarvik::AutoReleaseIndex(AttackReleaseAnalyser::EstimateDuration(fall));
  // Estimates that tell the lists apart: the figures from swapped lists would give other entries.
  ASSERT_NE(attack, tarvik::AutoAttackIndex(AttackReleaseAnalyser::EstimateDuration(fall)));
  ASSERT_NE(release, tarvik::AutoReleaseIndex(AttackReleaseAnalyser::EstimateDuration(rise)));
  EXPECT_EQ(attack, 3);
  EXPECT_EQ(release, 2);

  s.Tick();

  EXPECT_EQ(Value(s.p, kAttack), attack);
  EXPECT_EQ(Value(s.p, kRelease), release);
  std::vector<double> riseAfter, fallAfter;
  analyser.CopyDurations(riseAfter, fallAfter);
  EXPECT_EQ(riseAfter, rise);
  EXPECT_EQ(fallAfter, fall);
}

// With the editor closed the Windows builds lose every script of the tick; the macOS build hands them to
// its queue, and the page gets them once it is ready.
TEST(HandleIdle, WithoutAnEditorWindowsDropsTheScriptsWhileMacQueuesThem)
{
  IdleScene s(false);
  s.Process(Sine(2.0, 1000.0, 48000.0, 2048));
  const double minGain = s.p.BlockMinGain();
  ASSERT_LT(minGain, 1.0);
  ASSERT_TRUE(s.p.UiRefreshPending());

  s.Tick();
  EXPECT_FALSE(s.p.UiRefreshPending());
  s.OpenEditor();

  auto sent = RefreshScripts(s.p);
  sent.push_back(MeterScript(minGain));
  if (tarvik::kPlatform == tarvik::Platform::kMacOS)
    EXPECT_EQ(s.page.scripts, sent);
  else
    EXPECT_TRUE(s.page.scripts.empty());
}

// Each tick first tells the host the edits the audio thread queued, then runs the idle hook.
TEST(HandleIdle, TheTickTellsTheHostTheAudioThreadsEditsBeforeTheIdleHooksOwn)
{
  IdleScene s;
  s.Set(kAttack, 4); // which the idle hook moves to the shortest, with nothing measured
  s.Set(kRelease, 2);
  s.Set(kAutoAttRel, 1);
  s.Set(kAutoGain, 1);
  s.TakeTold();
  std::thread audio([&] { s.Process(Sine(0.3, 1000.0, 48000.0, 256)); }); // the automatic gain moves the trim
  audio.join();

  s.Tick();
  ASSERT_EQ(s.host.edits.size(), 3u);
  EXPECT_EQ(s.host.edits[0].first, kInputTrim);
  EXPECT_EQ(s.host.edits[1].first, kAttack);
  EXPECT_EQ(s.host.edits[2].first, kRelease);
}

TEST(IdleTimer, TicksEveryFiftyMillisecondsOnWindowsAndTwentyOnMac)
{
  IdleScene s;
  EXPECT_EQ(s.p.IdleTimer().PeriodMs(), tarvik::kPlatform == tarvik::Platform::kMacOS ? 20 : 50);
  EXPECT_EQ(s.p.IdleTimer().Owner(), std::this_thread::get_id());
}

// The host's loop on the creating thread runs the hook once a period has passed; another thread's loop
// never does.
TEST(IdleTimer, RunsOnTheLoopOfTheThreadThatCreatedThePlugin)
{
  IdleScene s;
  s.Set(kAutoGain, 0); // a request for the page
  std::this_thread::sleep_for(std::chrono::milliseconds(s.p.IdleTimer().PeriodMs() + 5));

  int tickedElsewhere = -1;
  std::thread other([&] { tickedElsewhere = iplug::Timer::RunDueTimers(); });
  other.join();
  EXPECT_EQ(tickedElsewhere, 0);
  EXPECT_TRUE(s.page.scripts.empty());

  EXPECT_EQ(iplug::Timer::RunDueTimers(), 1);
  EXPECT_EQ(s.page.scripts, RefreshScripts(s.p));
}

TEST(IdleTimer, StopsWithThePluginObject)
{
  int period = 0;
  {
    IdleScene s;
    period = s.p.IdleTimer().PeriodMs();
    s.p.StopIdleTimer();
    s.Set(kAutoGain, 0);
    EXPECT_TRUE(s.Tick().empty()); // a stopped timer no longer ticks, even when asked directly
  }
  {
    IdleScene s;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(period + 5));
  EXPECT_EQ(iplug::Timer::RunDueTimers(), 0); // neither object's timer outlived it
}

} // namespace
