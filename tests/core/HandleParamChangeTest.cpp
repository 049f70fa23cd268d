/*
 * Checks the plug-in's parameter-change hook case by case, judging each change by what reaches the
 * compressors, the stages, the meter, the page-refresh request and the host's log. Each case
 * builds a Scene: its starting values go in as recalls, and four loud blocks push the held minimum
 * gain below 1. The refresh request and the logs are then cleared, one change is applied from a
 * given source, and an empty block lets the engine take it before the check runs. The one table of
 * cases runs over four sources, and a recall is checked apart wherever a value would be derived.
 */
#include "PluginHarness.h"
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tarvik_test;

namespace
{

// Linear gain of a decibel value, compared with the engine's stored gains by EXPECT_DOUBLE_EQ.
double Lin(double dB)
{
  return Decibels::lin(dB);
}

// A plug-in after one block of a loud signal, so that the held minimum gain is below 1 and a restart
// shows; the page-refresh request and the host's log are cleared before the change under test.
struct Scene
{
  // Declared before p so that the harness exists when the reference below is bound; member order
  // decides initialisation order here.
  Harness h{48000, 64};
  TarvikX8VBusCompressor& p = *h.plugin;

  // The starting values go in as recalls, so a link or automatic makeup switched on among them
  // leaves the other stored values as set instead of deriving new ones.
  explicit Scene(const std::vector<std::pair<int, double>>& before)
  {
    for (const auto& [idx, plain] : before)
    {
      iplug::SetParamValue(*p.ParamAt(idx), plain);
      // Each starting value reaches the engine through the hook itself, as a host's recall would.
      p.HandleParamChange(idx, iplug::kSourceRecall, iplug::kNoSampleOffset);
    }
    // +12 dBFS: compressed at any threshold.
    std::vector<double> l = Sine(4.0, 1000.0, 48000.0, 64), r = l;
    for (int b = 0; b < 4; ++b)
    {
      // The same buffers are both input and output, so each block is processed in place.
      double* channels[2] = {l.data(), r.data()};
      p.ProcessBlock(channels, channels, 64);
    }
    // Reading the refresh request takes it, and Told() is called to discard what the setup told
    // the host, so each check sees only the change under test.
    p.TakeUiRefreshPending();
    h.Told();
    h.host.edits.clear();
  }

  // The engine takes the hook's changes at the start of the next block, or at a host's parameter flush: a
  // block of no frames.
  void Flush()
  {
    // Null channels with zero frames: the engine must take pending settings without touching any
    // buffer.
    double* none[2] = {nullptr, nullptr};
    p.ProcessBlock(none, none, 0);
  }

  // The meter restarts its learning at its next block: a silent one teaches it nothing new.
  double MeterPeakAfterASilentBlock()
  {
    // Silence after the change, so any peak the meter still reports was learned before the
    // restart; -100 is what a restarted meter reports.
    std::vector<double> l(64, 0.0), r(64, 0.0);
    double* channels[2] = {l.data(), r.data()};
    p.ProcessBlock(channels, channels, 64);
    return p.InputMeter().PeakLevel();
  }

  // The constructor's loud blocks leave the held gain below 1, asserted before every case, so
  // exactly 1.0 can only mean a restart.
  bool HeldRestarted() const { return p.HeldMinGain() == 1.0; }
};

// Both compressors' settings, judged by what they do: after a reset each one compresses a probe signal
// exactly like a fresh channel given the expected table settings in the hook's order.
void ExpectCompressorSettings(Scene& s, double thresholdDb, int ratio, int attack, int release)
{
  // The rate comes from the compressor itself, so a factor of oversampling already counts in it.
  const int rate = s.p.Compressor(0).MainFollower().sampleRate;
  // The setters take the table indices the hook receives, not decibels or milliseconds, applied in
  // the same order as the hook.
  CompressorChannel expected;
  expected.SetSampleRate(rate);
  expected.SetThreshold(thresholdDb);
  expected.SetRatio(ratio);
  expected.SetAttack(attack);
  expected.SetRelease(release);
  const auto probe = Sine(2.0, 1500.0, rate, 4096);
  auto wanted = probe;
  expected.Process(wanted.data(), static_cast<int>(wanted.size()));
  // Without compression the equality below would hold for any settings and prove nothing.
  ASSERT_LT(wanted[4000] / probe[4000], 0.99); // the probe is compressed
  for (int c = 0; c < 2; ++c)
  {
    // Compressor() gives a const reference; Reset puts both channels where a fresh one starts, so
    // their output can equal the fresh channel's sample for sample.
    auto& actual = const_cast<CompressorChannel&>(s.p.Compressor(c)); // this test is every thread
    actual.Reset();
    auto got = probe;
    actual.Process(got.data(), static_cast<int>(got.size()));
    // Whole-vector equality: every sample must match bit for bit.
    EXPECT_EQ(got, wanted) << "compressor " << c;
  }
}

struct HookCase
{
  std::string what;
  // These go in through recalls in Scene, so a link or automatic makeup among them derives
  // nothing.
  std::vector<std::pair<int, double>> before; // plain values in place before the change
  int idx;
  double value;
  // Runs after the change and the empty flush block.
  std::function<void(Scene&)> check;
  // The parameter whose value the change derives (the linked output trim, the automatic makeup), which a
  // recall leaves as stored; -1 for none.
  int derived = -1;
};

std::vector<HookCase> Cases()
{
  // Attack and release indices default to 0 and threshold to 0 dB, which is why most expectations
  // below pass zeros for settings the case does not touch.
  return {
      {"threshold sets both compressors and reruns the ratio with the current index",
       {{kRatio, 2}},
       kThreshold,
       -20,
       [](Scene& s)
       {
         // Threshold -20 with the ratio index 2 set beforehand: the hook reapplies the current
         // ratio index along with the threshold.
         ExpectCompressorSettings(s, -20, 2, 0, 0);
         EXPECT_TRUE(s.HeldRestarted());
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
       }},
      {"ratio",
       {},
       kRatio,
       1,
       [](Scene& s)
       {
         // Ratio index 1 gives the compressor a ratio of 3.4.
         EXPECT_EQ(s.p.Compressor(0).Ratio(), 3.4);
         ExpectCompressorSettings(s, 0, 1, 0, 0);
         EXPECT_TRUE(s.HeldRestarted());
       }},
      {"attack without automatic attack/release",
       {},
       kAttack,
       3,
       [](Scene& s)
       {
         ExpectCompressorSettings(s, 0, 0, 3, 0);
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
         // Without automatic attack and release an attack change leaves the held gain as it was.
         EXPECT_FALSE(s.HeldRestarted());
       }},
      {"attack with automatic attack/release refreshes the page",
       {{kAutoAttRel, 1}},
       kAttack,
       5,
       [](Scene& s)
       {
         ExpectCompressorSettings(s, 0, 0, 5, 0);
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
       }},
      {"release without automatic attack/release",
       {},
       kRelease,
       2,
       [](Scene& s)
       {
         ExpectCompressorSettings(s, 0, 0, 0, 2);
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
       }},
      {"automatic release with automatic attack/release",
       {{kAutoAttRel, 1}},
       kRelease,
       4,
       [](Scene& s)
       {
         ExpectCompressorSettings(s, 0, 0, 0, 4);
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
       }},
      {"makeup sets the output stages' gain only",
       {},
       kMakeup,
       6,
       [](Scene& s)
       {
         // 6 dB makeup as a linear gain, while both trims stay at unity and the pre stages' own
         // gain is not touched.
         EXPECT_DOUBLE_EQ(s.p.EngineSettings().makeupGain, Lin(6.0));
         EXPECT_EQ(s.p.EngineSettings().inputTrimGain, 1.0);
         EXPECT_EQ(s.p.EngineSettings().outputTrimGain, 1.0);
         for (int c = 0; c < 2; ++c)
           EXPECT_EQ(s.p.PreStage(c).stageGain.load(), 1.0);
         EXPECT_FALSE(s.HeldRestarted());
       }},
      {"compressor in changes nothing in the hook",
       {},
       kCompIn,
       0,
       [](Scene& s)
       {
         EXPECT_FALSE(s.HeldRestarted());
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
         // The log is empty: switching the compressor out tells the host of nothing.
         EXPECT_TRUE(s.h.Told().empty());
       }},
      {"analog off reaches all four stages",
       {},
       kAnalog,
       0,
       [](Scene& s)
       {
         for (int c = 0; c < 2; ++c)
           EXPECT_TRUE(s.p.PreStage(c).analogOff.load() && s.p.PostStage(c).analogOff.load());
         EXPECT_TRUE(s.HeldRestarted());
       }},
      {"hiss off reaches all four stages",
       {},
       kHiss,
       0,
       [](Scene& s)
       {
         for (int c = 0; c < 2; ++c)
           EXPECT_FALSE(s.p.PreStage(c).hissOn.load() || s.p.PostStage(c).hissOn.load());
         EXPECT_FALSE(s.HeldRestarted());
       }},
      {"target gain reduction", {}, kTargetGR, -10, [](Scene& s) { EXPECT_TRUE(s.HeldRestarted()); }},
      {"automatic gain-reduction control",
       {},
       kAutoGR,
       1,
       [](Scene& s)
       {
         EXPECT_TRUE(s.HeldRestarted());
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
       }},
      {"linked input trim drives the output trim to the top of its range",
       {{kLinkIO, 1}},
       kInputTrim,
       -20,
       [](Scene& s)
       {
         // With the link on the output trim mirrors the input trim: -20 would give +20, which
         // clamps at the top of 15 dB.
         EXPECT_EQ(Value(s.p, kOutputTrim), 15.0);
         // The host hears the normalised value, and 1.0 is the top of the output trim's range.
         EXPECT_EQ(s.h.Told(), (std::vector<std::pair<int, double>>{{kOutputTrim, 1.0}}));
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
         EXPECT_TRUE(s.HeldRestarted());
       },
       kOutputTrim},
      {"linked input trim mirrors within the range",
       {{kLinkIO, 1}},
       kInputTrim,
       10,
       [](Scene& s) { EXPECT_DOUBLE_EQ(Value(s.p, kOutputTrim), -10.0); },
       kOutputTrim},
      {"unlinked input trim leaves the output trim",
       {{kOutputTrim, 3}},
       kInputTrim,
       -6,
       [](Scene& s)
       {
         EXPECT_EQ(Value(s.p, kOutputTrim), 3.0);
         EXPECT_TRUE(s.h.Told().empty());
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
         EXPECT_TRUE(s.HeldRestarted());
       }},
      {"switching the link on copies nothing",
       {{kInputTrim, -6}},
       kLinkIO,
       1,
       [](Scene& s) { EXPECT_EQ(Value(s.p, kOutputTrim), 0.0); }},
      {"the link runs one way: the output trim never moves the input trim",
       {{kLinkIO, 1}, {kInputTrim, -6}},
       kOutputTrim,
       4,
       [](Scene& s)
       {
         EXPECT_DOUBLE_EQ(Value(s.p, kInputTrim), -6.0);
         EXPECT_TRUE(s.h.Told().empty());
       }},
      {"automatic makeup from threshold -20 dB at ratio 3.4",
       {{kAutoMakeup, 1}, {kRatio, 1}},
       kThreshold,
       -20,
       [](Scene& s)
       {
         // Makeup is half of (-T)(1 - 1/R): 20 x (1 - 1/3.4) / 2 = 120/17, about 7.06 dB.
         EXPECT_NEAR(Value(s.p, kMakeup), 120.0 / 17.0, 1e-12);
         EXPECT_DOUBLE_EQ(s.p.EngineSettings().makeupGain, Lin(Value(s.p, kMakeup)));
         ASSERT_EQ(s.h.Told().size(), 1u);
         EXPECT_EQ(s.h.Told()[0].first, kMakeup);
         // What the host hears is the makeup divided by 40.
         EXPECT_NEAR(s.h.Told()[0].second, 120.0 / 17.0 / 40.0, 1e-12);
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
       },
       kMakeup},
      {"automatic makeup just under its cap",
       {{kAutoMakeup, 1}, {kThreshold, -44.7}},
       kRatio,
       2,
       [](Scene& s)
       {
         // Threshold -44.7 at ratio index 2, taken as 9.5: (44.7 - 44.7/9.5) / 2 is about 19.997
         // dB, just under the 20 dB cap.
         const double m = ((0.0 + 44.7) / 9.5 - 44.7) * 0.5;
         ASSERT_GT(m, -20.0);
         EXPECT_NEAR(Value(s.p, kMakeup), -m, 1e-12);
         EXPECT_LT(Value(s.p, kMakeup), 20.0);
       },
       kMakeup},
      {"automatic makeup beyond its cap is 20 dB",
       {{kAutoMakeup, 0}, {kThreshold, -50}, {kRatio, 2}},
       kAutoMakeup,
       1,
       [](Scene& s) { EXPECT_EQ(Value(s.p, kMakeup), 20.0); },
       kMakeup},
      {"automatic makeup off leaves a makeup set by hand",
       {{kMakeup, 3}},
       kThreshold,
       -30,
       [](Scene& s)
       {
         EXPECT_EQ(Value(s.p, kMakeup), 3.0);
         EXPECT_TRUE(s.h.Told().empty());
       }},
      {"automatic makeup is not recomputed by other parameters",
       {{kAutoMakeup, 1}, {kThreshold, -20}, {kMakeup, 3}},
       kAttack,
       1,
       [](Scene& s) { EXPECT_EQ(Value(s.p, kMakeup), 3.0); }},
      {"automatic gain restarts the meter's learning",
       {},
       kAutoGain,
       1,
       [](Scene& s)
       {
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
         EXPECT_EQ(s.MeterPeakAfterASilentBlock(), -100.0);
       }},
      {"automatic gain target alone sets the target and restarts the meter",
       {{kAutoGain, 1}},
       kAutoGainTarget,
       2,
       [](Scene& s)
       {
         EXPECT_EQ(s.p.InputMeter().targetLevel, 2.0);
         EXPECT_FALSE(s.HeldRestarted());
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
         EXPECT_EQ(s.MeterPeakAfterASilentBlock(), -100.0);
       }},
      {"automatic gain target with both automatic modes",
       {{kAutoGain, 1}, {kAutoGR, 1}},
       kAutoGainTarget,
       3,
       [](Scene& s)
       {
         EXPECT_EQ(s.p.InputMeter().targetLevel, 3.0);
         EXPECT_TRUE(s.HeldRestarted());
         EXPECT_TRUE(s.p.TakeUiRefreshPending());
       }},
      {"bypass", {}, kBypass, 1, [](Scene& s) { EXPECT_TRUE(s.p.Bypassed()); }},
      {"oversampling waits for the next block",
       {},
       kOversampling,
       3,
       [](Scene& s)
       {
         EXPECT_TRUE(s.p.ResetRequested());
         EXPECT_TRUE(s.HeldRestarted());
         // The empty flush block does not take the requested reset, so the factor is still the 4
         // that "Auto" picks at 48 kHz, and the compressor runs at 4 x 48000.
         EXPECT_EQ(s.p.Oversampler().Factor(), 4);
         EXPECT_EQ(s.p.Compressor(0).MainFollower().sampleRate, 192000);
       }},
      {"dry/wet changes nothing in the hook",
       {},
       kDryWet,
       50,
       [](Scene& s)
       {
         EXPECT_FALSE(s.HeldRestarted());
         EXPECT_FALSE(s.p.TakeUiRefreshPending());
       }},
  };
}

// A recall acts as every other source does but where a value would be derived (see the next test).
TEST(HandleParamChange, DispatchMakeupAndLinkActAlikeWhateverTheSourceAndOffset)
{
  // Host automation carries a real sample offset, 37; the other sources carry -1.
  const int sources[][2] = {{iplug::kSourceInitialisation, -1},
                            {iplug::kSourceHostAutomation, 37},
                            {iplug::kSourceRecall, -1},
                            {iplug::kSourcePlugin, -1}};
  for (const HookCase& c : Cases())
  {
    for (const auto& [source, offset] : sources)
    {
      // A recall keeps a derived value as stored, so those cases are checked in the recall test
      // below instead.
      if (source == iplug::kSourceRecall && c.derived >= 0)
        continue;
      SCOPED_TRACE(c.what + ", source " + std::to_string(source));
      Scene scene(c.before);
      // Guards HeldRestarted: without the drop below 1 a restart would not show.
      ASSERT_LT(scene.p.HeldMinGain(), 1.0);
      iplug::SetParamValue(*scene.p.ParamAt(c.idx), c.value);
      scene.p.HandleParamChange(c.idx, source, offset);
      scene.Flush();
      c.check(scene);
    }
  }
}

TEST(HandleParamChange, BeforeAnyRatioReachedTheHookAutomaticMakeupIsZero)
{
  // Created without a harness, so no ratio has yet reached the compressors and the ratio is 1.0:
  // (-T)(1 - 1/1)/2 = 0 for any threshold.
  auto plugin = std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
  ASSERT_EQ(plugin->Compressor(0).Ratio(), 1.0);
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -30.0);
  iplug::SetParamValue(*plugin->ParamAt(kAutoMakeup), 1.0);
  plugin->HandleParamChange(kAutoMakeup, iplug::kSourcePlugin, iplug::kNoSampleOffset);
  EXPECT_EQ(Value(*plugin, kMakeup), 0.0);
}

// A recall stores what was saved, the derived values too: every change that derives a value from another
// source leaves it, the host hears of nothing, and the engine takes every stored value.
TEST(HandleParamChange, ARecallKeepsTheValuesTheLinkAndTheAutomaticMakeupWouldDerive)
{
  for (const HookCase& c : Cases())
  {
    if (c.derived < 0)
      continue;
    SCOPED_TRACE(c.what);
    Scene scene(c.before);
    // The derived parameter's value before the change, which the recall must leave as it is.
    const double stored = Value(scene.p, c.derived);
    iplug::SetParamValue(*scene.p.ParamAt(c.idx), c.value);
    scene.p.HandleParamChange(c.idx, iplug::kSourceRecall, iplug::kNoSampleOffset);
    scene.Flush();
    EXPECT_EQ(Value(scene.p, c.derived), stored);
    EXPECT_TRUE(scene.h.Told().empty());
  }
}

// The whole recall of a state saved with the link and the automatic makeup on, with values they would
// not have derived: each comes back as saved, and the two act again on the next change.
TEST(HandleParamChange, RecallWithLinkAndAutomaticMakeupKeepsTheSavedValuesAndOnlyNewValuesDeriveAgain)
{
  Harness h(48000, 64);
  TarvikX8VBusCompressor& plugin = *h.plugin;
  // The harness setup's own messages to the host are discarded first, so the empty log below is
  // the recall's alone.
  h.Told();
  h.host.edits.clear();
  const std::pair<int, double> stored[] = {{kThreshold, -20}, {kRatio, 1},  {kMakeup, 36},   {kInputTrim, -4},
                                           {kOutputTrim, 9},  {kLinkIO, 1}, {kAutoMakeup, 1}};
  for (const auto& [idx, plain] : stored)
    iplug::SetParamValue(*plugin.ParamAt(idx), plain);
  // All parameters applied with source recall; the saved output trim 9 and makeup 36 are not what
  // the link (+4) or the automatic makeup (120/17) would give.
  plugin.ApplyEveryParam(iplug::kSourceRecall);
  double* none[2] = {nullptr, nullptr};
  // The empty block hands the recalled values to the engine, whose gains are checked next.
  plugin.ProcessBlock(none, none, 0);
  EXPECT_EQ(Value(plugin, kOutputTrim), 9.0);
  EXPECT_EQ(Value(plugin, kMakeup), 36.0);
  EXPECT_DOUBLE_EQ(plugin.EngineSettings().outputTrimGain, Lin(9.0));
  EXPECT_DOUBLE_EQ(plugin.EngineSettings().makeupGain, Lin(36.0));
  EXPECT_TRUE(h.Told().empty());

  // The host sends the recalled values again, as hosts do after a restore: nothing derives from them.
  h.Automate(kInputTrim, -4);
  h.Automate(kThreshold, -20);
  h.Automate(kAutoMakeup, 1);
  // The unchanged values derive nothing: a mirrored output trim would be +4, and an automatic
  // makeup would be 120/17.
  EXPECT_EQ(Value(plugin, kOutputTrim), 9.0);
  EXPECT_EQ(Value(plugin, kMakeup), 36.0);
  EXPECT_TRUE(h.Told().empty());

  // A new input trim, -6, mirrors to an output trim of +6.
  h.Automate(kInputTrim, -6);
  EXPECT_DOUBLE_EQ(Value(plugin, kOutputTrim), 6.0);
  h.Automate(kThreshold, -30);
  // Threshold -30 at the stored ratio index 1 (3.4): 30 x (1 - 1/3.4) / 2 = 180/17, about 10.6 dB.
  EXPECT_NEAR(Value(plugin, kMakeup), 180.0 / 17.0, 1e-12);
}

TEST(HandleParamChange, AnIndexOutsideTheParametersChangesNothing)
{
  Scene scene({{kAutoMakeup, 1}});
  // Below zero, one past the twenty parameters, and far beyond.
  for (int idx : {-1, 20, 65536})
    scene.p.HandleParamChange(idx, iplug::kSourcePlugin, iplug::kNoSampleOffset);
  EXPECT_FALSE(scene.HeldRestarted());
  EXPECT_FALSE(scene.p.TakeUiRefreshPending());
  EXPECT_TRUE(scene.h.Told().empty());
}

} // namespace
