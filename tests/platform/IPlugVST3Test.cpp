// The framework's VST 3 side as a plug-in sees it: which hooks the host's calls reach, in which order,
// with which sources, offsets and buffers.

#include "platform/iplug/IPlugConstants.h"
#include "platform/iplug/IPlugVST3.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::ComponentHandler;
using tarvik::vst3host::ParameterChanges;

iplug::Config ThreeParamConfig()
{
  iplug::Config config;
  config.nParams = 3;
  config.channelIOStr = "1-1 2-2";
  return config;
}

// Records every hook call as one line of text, in order.
class RecordingPlugin : public iplug::IPlugVST3
{
public:
  RecordingPlugin() : IPlugVST3(iplug::InstanceInfo{}, ThreeParamConfig())
  {
    iplug::InitGainParam(*ParamAt(0), "gain", 0.0, -10.0, 10.0, 0.1);
    iplug::InitSwitchParam(*ParamAt(1), "switch", false, "off", "on");
    iplug::InitListParam(*ParamAt(2), "list", 0, {"a", "b", "c"});
  }

  void HandleParamChange(int paramIdx, int source, int sampleOffset) override
  {
    std::string line = "param " + std::to_string(paramIdx) + " source " + std::to_string(source) +
                       " offset " + std::to_string(sampleOffset);
    if (logHostValues)
    {
      line += HostSendsTakenValue(paramIdx) ? " again" : " new";
      for (int i = 0; i < NParams(); ++i)
        line += HostSetsAlongside(i) ? " +" + std::to_string(i) : "";
    }
    log.push_back(line);
  }
  void HandleReset() override { log.push_back("reset " + std::to_string(BlockSize())); }
  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    log.push_back("block " + std::to_string(frames) + " inputs " + std::to_string(ConnectedInputCount()) +
                  (TransportIsRunning() ? " playing" : ""));
    // The plug-in works in place on its two input channels and writes its outputs itself.
    for (int c = 0; c < 2; ++c)
    {
      for (int i = 0; i < frames; ++i)
      {
        inputs[c][i] *= 2.0;
        outputs[c][i] = inputs[c][i];
      }
    }
    if (editFromAudioThread)
      SetParamAndNotifyHost(0, 0.75);
  }

  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

  bool editFromAudioThread = false;
  // Each hook call also says whether the host sent the value taken before, and which parameters the
  // host sets alongside.
  bool logHostValues = false;

private:
  std::vector<std::string> log;
};

class IPlugVST3Test : public ::testing::Test
{
protected:
  void TearDown() override
  {
    plugin->terminate();
    EXPECT_EQ(plugin->release(), 0u);
  }

  tresult Process(int32 frames, IParameterChanges* changes = nullptr, ProcessContext* context = nullptr)
  {
    in.assign(2, std::vector<float>(static_cast<std::size_t>(frames), 0.25f));
    out.assign(2, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    float* inPtrs[2] = {in[0].data(), in[1].data()};
    float* outPtrs[2] = {out[0].data(), out[1].data()};
    tarvik::test::Vst3ProcessCall call(inPtrs, outPtrs, channels, frames, changes, context);
    return call.RunOn(*plugin);
  }

  RecordingPlugin* plugin = new RecordingPlugin;
  int32 channels = 2;
  std::vector<std::vector<float>> in, out;
};

TEST_F(IPlugVST3Test, InitialisationAppliesEveryParameterOnceInIndexOrder)
{
  const std::vector<std::string> once = {"param 0 source 0 offset -1", "param 1 source 0 offset -1",
                                         "param 2 source 0 offset -1"};
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), once);
  // The controller's repeat of the call finds the plug-in initialised and applies nothing.
  EXPECT_EQ(static_cast<IEditController*>(plugin)->initialize(nullptr), kResultFalse);
  EXPECT_TRUE(plugin->TakeLog().empty());
  // After terminate (twice, as hosts do) a new initialisation applies every parameter again.
  EXPECT_EQ(plugin->terminate(), kResultOk);
  EXPECT_EQ(plugin->terminate(), kResultOk);
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), once);
}

TEST_F(IPlugVST3Test, SetUpAndProcessingSwitchesResetTheEngine)
{
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  plugin->TakeLog();
  ProcessSetup setup{kRealtime, kSample32, 96, 44100.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  EXPECT_DOUBLE_EQ(plugin->SampleRate(), 44100.0);
  ASSERT_EQ(plugin->setProcessing(true), kResultOk);
  ASSERT_EQ(plugin->setProcessing(false), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), (std::vector<std::string>{"reset 96", "reset 96", "reset 96"}));

  // Set-ups the plug-in cannot work with are refused and change nothing.
  for (ProcessSetup bad : {ProcessSetup{kRealtime, kSample32, 0, 44100.0},
                           ProcessSetup{kRealtime, kSample32, 64, 0.0},
                           ProcessSetup{kRealtime, kSample32, 64, std::nan("")},
                           ProcessSetup{kRealtime, 5, 64, 44100.0}})
  {
    EXPECT_EQ(plugin->setupProcessing(bad), kInvalidArgument);
  }
  EXPECT_TRUE(plugin->TakeLog().empty());
  EXPECT_EQ(plugin->BlockSize(), 96);
}

TEST_F(IPlugVST3Test, HostAutomationAppliesTheLastPointOfEachQueueBeforeTheBlock)
{
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  plugin->TakeLog();

  ParameterChanges changes;
  changes.Add(2, 5, 0.0);
  changes.Add(2, 40, 1.0);
  changes.Add(0, 0, 0.1);
  changes.Add(0, 12, 0.3);
  changes.Add(0, 33, 0.75);
  changes.Add(7, 3, 0.5);                   // no such parameter: ignored
  changes.Add(iplug::IPlugVST3::kBypassParamId, 9, 0.0); // the framework's own, never the plug-in's hook
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  ASSERT_EQ(Process(64, &changes, &context), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), (std::vector<std::string>{"param 2 source 1 offset 40", "param 0 source 1 offset 33",
                                                         "block 64 inputs 2 playing"}));
  EXPECT_DOUBLE_EQ(iplug::ParamValue(*plugin->ParamAt(0)), 5.0);
  EXPECT_DOUBLE_EQ(iplug::ParamValue(*plugin->ParamAt(2)), 2.0);
  EXPECT_EQ(changes.ForeignQueueReferences(), 0);
}

TEST_F(IPlugVST3Test, LongBlocksArriveInPiecesNoLongerThanTheSetUpAllows)
{
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 32, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  plugin->TakeLog();
  ASSERT_EQ(Process(75), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), (std::vector<std::string>{"block 32 inputs 2", "block 32 inputs 2", "block 11 inputs 2"}));
  for (const auto& channel : out)
  {
    for (float x : channel)
      ASSERT_EQ(x, 0.5f);
  }
  // The host's inputs are never written: the plug-in works on copies.
  for (const auto& channel : in)
  {
    for (float x : channel)
      ASSERT_EQ(x, 0.25f);
  }

  // A mono arrangement connects one input; the plug-in still gets two working channels.
  SpeakerArrangement mono = SpeakerArr::kMono;
  ASSERT_EQ(plugin->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  channels = 1;
  ASSERT_EQ(Process(8), kResultOk);
  EXPECT_EQ(plugin->TakeLog(), (std::vector<std::string>{"block 8 inputs 1"}));
  EXPECT_EQ(out[0][7], 0.5f);
}

TEST_F(IPlugVST3Test, TheTrackNameComesFromTheChannelContext)
{
  tarvik::vst3host::AttributeList list;
  list.setString(ChannelContext::kChannelNameKey, u"Mix Bus \u00e9");
  EXPECT_EQ(plugin->setChannelContextInfos(&list), kResultOk);
  EXPECT_EQ(plugin->TrackName(), "Mix Bus \xc3\xa9");
  EXPECT_EQ(plugin->setChannelContextInfos(nullptr), kInvalidArgument);
}
// A host's value is judged against the value the plug-in last took, not against the parameter's own
// value, which the controller may have written first; and while a block's changes are applied, the hook
// knows every parameter the host sets in them, whatever their order, but not once they are applied.
TEST_F(IPlugVST3Test, TheHookKnowsAValueSentAgainAndWhatTheHostSetsAlongside)
{
  ASSERT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(plugin->setupProcessing(setup), kResultOk);
  plugin->logHostValues = true;
  plugin->TakeLog();
  const auto block = [&](std::vector<std::pair<ParamID, double>> points)
  {
    ParameterChanges changes;
    for (const auto& [id, value] : points)
      changes.Add(id, 0, value);
    EXPECT_EQ(Process(8, &changes), kResultOk);
    return plugin->TakeLog();
  };
  using Log = std::vector<std::string>;

  EXPECT_EQ(block({{2, 1.0}, {0, 0.75}}), (Log{"param 2 source 1 offset 0 new +0 +2",
                                               "param 0 source 1 offset 0 new +0 +2", "block 8 inputs 2"}));
  EXPECT_EQ(block({{0, 0.75}, {2, 1.0}}), (Log{"param 0 source 1 offset 0 again +0 +2",
                                               "param 2 source 1 offset 0 again +0 +2", "block 8 inputs 2"}));
  // Written to the controller first, as some hosts do: still new to the plug-in.
  ASSERT_EQ(static_cast<IEditController*>(plugin)->setParamNormalized(0, 0.25), kResultOk);
  EXPECT_EQ(block({{0, 0.25}}), (Log{"param 0 source 1 offset 0 new +0", "block 8 inputs 2"}));
  // The plug-in's own change, made in the block once the host's changes are applied, is taken too: the
  // host's sending it back is no change.
  plugin->editFromAudioThread = true;
  EXPECT_EQ(block({{1, 1.0}}),
            (Log{"param 1 source 1 offset 0 new +1", "block 8 inputs 2", "param 0 source 3 offset -1 new"}));
  plugin->editFromAudioThread = false;
  EXPECT_EQ(block({{0, 0.75}}), (Log{"param 0 source 1 offset 0 again +0", "block 8 inputs 2"}));
  // A restore takes every value it stored.
  iplug::SetParamValue(*plugin->ParamAt(0), -4.0);
  plugin->ApplyEveryParam(iplug::kSourceRecall);
  plugin->TakeLog();
  EXPECT_EQ(block({{0, 0.3}}), (Log{"param 0 source 1 offset 0 again +0", "block 8 inputs 2"}));
}

} // namespace
