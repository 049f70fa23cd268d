// The macOS flavour's bundle on a Linux host's run loop, through its exports only: the idle timer is one
// timer of the host's run loop from initialize to terminate, its ticks hand the host the plug-in's own
// changes and run the idle hook, and a host without a run loop still gets a working plug-in.

#include "core/RenderReport.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Module.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tarvik::vst3host;

constexpr ParamID kThresholdId = 0;
constexpr ParamID kReleaseId = 3;
constexpr ParamID kMakeupId = 4;
constexpr ParamID kAutoAttRelId = 10;
constexpr ParamID kInputTrimId = 11;
constexpr ParamID kOutputTrimId = 12;
constexpr ParamID kLinkIOId = 13;
constexpr ParamID kAutoMakeupId = 14;
constexpr ParamID kAutoGainId = 15;
constexpr Linux::TimerInterval kMacIdlePeriodMs = 20;
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 480; // 10 ms

bool Heard(const ComponentHandler& handler, ParamID id)
{
  const auto edits = handler.Edits();
  return std::any_of(edits.begin(), edits.end(),
                     [&](const ComponentHandler::Edit& e) { return e.kind == 'p' && e.id == id; });
}

// One block of a loud tone through the plug-in, with the host's automation for it, on a thread of its
// own as a host's audio thread (the framework tells the plug-in's own changes on it from those of the
// main thread).
void ProcessOnAudioThread(Vst3Plugin& plugin, ParameterChanges& changes, long long& position,
                          ParameterChanges* edits = nullptr)
{
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out(2, std::vector<double>(kBlock));
  for (int32 i = 0; i < kBlock; ++i)
    in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] =
        0.7 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(position + i) / kRate);
  double* ins[2] = {in[0].data(), in[1].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  tarvik::test::Vst3ProcessCall call(ins, outs, 2, kBlock, &changes);
  call.data.outputParameterChanges = edits;
  std::thread audio([&] { EXPECT_EQ(call.RunOn(*plugin.Processor()), kResultOk); });
  audio.join();
  changes.Clear();
  position += kBlock;
  for (const auto& channel : out)
    EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](double x) { return std::isfinite(x); }));
}

// Host automation in the first block that makes the audio thread change a parameter of its own (the
// automatic makeup follows the threshold) and gives the idle hook work (automatic attack and release on,
// the release on "Auto", which the hook always replaces).
void AutomateFirstBlock(Vst3Plugin& plugin, ParameterChanges& changes)
{
  for (auto [id, value] :
       {std::pair{kAutoMakeupId, 1.0}, {kThresholdId, 0.2}, {kAutoAttRelId, 1.0}, {kReleaseId, 1.0}})
  {
    plugin.Controller()->setParamNormalized(id, value);
    changes.Add(id, 0, value);
  }
}

TEST(Vst3HostRunLoop, TheIdleTimerIsOneTimerOfTheHostsRunLoopFromInitializeToTerminate)
{
  Vst3Module module{TARVIK_VST3_BUNDLE_MAC_VST3};
  ASSERT_TRUE(module.Loaded()) << module.Error();
  IPluginFactory* factory = module.Factory();
  ASSERT_NE(factory, nullptr);
  {
    RunLoop loop;
    HostApplication host{u"Run Loop Host", &loop};
    PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);

    for (int round = 0; round < 2; ++round)
    {
      SCOPED_TRACE(round);
      ASSERT_EQ(component->initialize(&host), kResultOk);
      EXPECT_EQ(loop.TimerIntervals(), std::vector<Linux::TimerInterval>{kMacIdlePeriodMs});
      EXPECT_EQ(loop.AdvanceTo(loop.NowMs() + 100.0), 5);
      // Hosts terminate twice; the timer is gone after the first.
      ASSERT_EQ(component->terminate(), kResultOk);
      ASSERT_EQ(component->terminate(), kResultOk);
      EXPECT_TRUE(loop.TimerIntervals().empty());
      EXPECT_EQ(loop.ForeignReferences(), 0);
      EXPECT_EQ(loop.AdvanceTo(loop.NowMs() + 1000.0), 0) << "no timer fires after terminate";
    }

    // Released without terminate, the plug-in still takes its timer off.
    ASSERT_EQ(component->initialize(&host), kResultOk);
    EXPECT_EQ(loop.TimerIntervals().size(), 1u);
    EXPECT_EQ(component->release(), 0u);
    EXPECT_TRUE(loop.TimerIntervals().empty());
    EXPECT_EQ(loop.ForeignReferences(), 0);
    EXPECT_EQ(host.ForeignReferences(), 0);
  }
  EXPECT_EQ(factory->release(), 1u) << "the module holds its factory until its exit";
}

TEST(Vst3HostRunLoop, TicksHandTheHostTheAudioThreadsChangesAndRunTheIdleHook)
{
  Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3, u"Run Loop Host");
  ASSERT_TRUE(plugin.Ready()) << plugin.Error();
  ASSERT_TRUE(plugin.Start(kRate, kBlock, kSample64, 2)) << plugin.Error();
  ParameterChanges changes;
  long long position = 0;
  AutomateFirstBlock(plugin, changes);

  // The first 10 ms: the audio thread moved the makeup, but the host hears of it only on the main thread.
  ProcessOnAudioThread(plugin, changes, position);
  EXPECT_EQ(plugin.Loop().AdvanceTo(10.0), 0);
  EXPECT_FALSE(Heard(plugin.Handler(), kMakeupId));
  EXPECT_FALSE(Heard(plugin.Handler(), kReleaseId));

  // At 20 ms the idle timer ticks once.
  ProcessOnAudioThread(plugin, changes, position);
  EXPECT_EQ(plugin.Loop().AdvanceTo(20.0), 1);
  EXPECT_TRUE(Heard(plugin.Handler(), kMakeupId));
  EXPECT_TRUE(Heard(plugin.Handler(), kReleaseId));
  EXPECT_LT(plugin.Controller()->getParamNormalized(kReleaseId), 1.0)
      << "\"Auto\" is never the automatic release";
  const auto edits = plugin.Handler().Edits();
  const auto lastRelease =
      std::find_if(edits.rbegin(), edits.rend(),
                   [](const ComponentHandler::Edit& e) { return e.kind == 'p' && e.id == kReleaseId; });
  ASSERT_NE(lastRelease, edits.rend());
  EXPECT_DOUBLE_EQ(lastRelease->value, plugin.Controller()->getParamNormalized(kReleaseId));
}

TEST(Vst3HostRunLoop, AHostWithoutARunLoopGetsAWorkingPlugInWithoutIdleTicks)
{
  Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3, u"Loopless Host", false);
  ASSERT_TRUE(plugin.Ready()) << plugin.Error();
  ASSERT_TRUE(plugin.Start(kRate, kBlock, kSample64, 2)) << plugin.Error();
  ParameterChanges changes;
  long long position = 0;
  AutomateFirstBlock(plugin, changes);
  for (int block = 0; block < 100; ++block)
  {
    ProcessOnAudioThread(plugin, changes, position);
    plugin.Loop().AdvanceTo(static_cast<double>(position) * 1000.0 / kRate);
  }
  EXPECT_TRUE(plugin.Loop().TimerIntervals().empty());
  EXPECT_EQ(plugin.Loop().TimerCalls(), 0);
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kReleaseId), 1.0);
  EXPECT_FALSE(Heard(plugin.Handler(), kMakeupId));
  // The audio is compressed all the same.
  void* obj = nullptr;
  ASSERT_EQ(plugin.Component()->queryInterface(tarvik::IRenderReport::iid, &obj), kResultOk);
  auto* report = static_cast<tarvik::IRenderReport*>(obj);
  EXPECT_LT(report->getBlockMinGain(), 0.9);
  report->release();
}

// The points a block's output parameter changes hold for one parameter: (offset, normalised value).
std::vector<std::pair<int32, double>> Points(ParameterChanges& edits, ParamID id)
{
  std::vector<std::pair<int32, double>> points;
  for (int32 q = 0; q < edits.getParameterCount(); ++q)
  {
    IParamValueQueue* queue = edits.getParameterData(q);
    if (queue->getParameterId() != id)
      continue;
    for (int32 i = 0; i < queue->getPointCount(); ++i)
    {
      int32 offset = 0;
      ParamValue value = 0.0;
      queue->getPoint(i, offset, value);
      points.emplace_back(offset, value);
    }
  }
  return points;
}

// The plug-in's own edits on the audio thread go back to the host with the block that made them, as
// output parameter changes at the offset of the change that caused them, also to a host without a run
// loop; a host that has one hears each of them once, never again from the idle tick.
TEST(Vst3HostRunLoop, TheAudioThreadsEditsGoBackWithTheirBlockAtTheirOffsets)
{
  for (const bool runLoop : {false, true})
  {
    SCOPED_TRACE(runLoop ? "host with a run loop" : "host without a run loop");
    Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3, u"Edits Host", runLoop);
    ASSERT_TRUE(plugin.Ready()) << plugin.Error();
    ASSERT_TRUE(plugin.Start(kRate, kBlock, kSample64, 2)) << plugin.Error();
    ParameterChanges changes;
    ParameterChanges edits;
    long long position = 0;
    changes.Add(kLinkIOId, 0, 1.0);
    changes.Add(kAutoMakeupId, 0, 1.0);
    ProcessOnAudioThread(plugin, changes, position, &edits);
    edits.Clear();

    // Input trim +6 dB at frame 100 and the threshold at frame 300 of the same block.
    const double plusSixDb = (6.0 + 30.0) / 45.0;
    const double minusSixDb = (-6.0 + 30.0) / 45.0;
    changes.Add(kInputTrimId, 100, plusSixDb);
    changes.Add(kThresholdId, 300, 0.6); // -20 dB
    ProcessOnAudioThread(plugin, changes, position, &edits);
    const auto trim = Points(edits, kOutputTrimId);
    ASSERT_EQ(trim.size(), 1u);
    EXPECT_EQ(trim[0].first, 100);
    EXPECT_NEAR(trim[0].second, minusSixDb, 1e-12);
    const auto makeup = Points(edits, kMakeupId);
    ASSERT_EQ(makeup.size(), 1u);
    EXPECT_EQ(makeup[0].first, 300);
    EXPECT_NEAR(makeup[0].second, 20.0 * (1.0 - 1.0 / 1.8) * 0.5 / 40.0, 1e-12); // ratio 2 at -20 dB

    // Automatic gain's trim follows the meter block by block, at each block's last frame.
    edits.Clear();
    changes.Add(kAutoGainId, 0, 1.0);
    ProcessOnAudioThread(plugin, changes, position, &edits);
    const auto learned = Points(edits, kInputTrimId);
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(learned[0].first, kBlock - 1);

    plugin.Loop().AdvanceTo(1000.0);
    for (const ParamID id : {kOutputTrimId, kMakeupId, kInputTrimId})
      EXPECT_FALSE(Heard(plugin.Handler(), id)) << id << " reached the host twice";
  }
}
} // namespace
