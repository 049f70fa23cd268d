/*
 * Tests the plug-in base shared by the VST3 and AAX wrappers. TestPlugin derives from either
 * wrapper and writes each HandleParamChange call into the same Log that RecordingHost fills with
 * host notifications. One vector therefore shows whether the host or the hook was told first. Each
 * plug-in gets a gain, a three-item list and a switch from TestConfig. The tests cover parameter
 * edits, the source and offset each wrapper reports, binary state, factory presets, channel
 * parsing, pass-through, the editor hook and byte chunk bounds.
 */
#include "platform/iplug/IPlugAAX.h"
#include "platform/iplug/IPlugConstants.h"
#include "platform/iplug/IPlugVST3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace iplug;

namespace
{

// Everything the framework says to the plug-in or the host, in the order it was said.
struct Log
{
  // Lines from both the host and the plug-in, so their relative order can be asserted.
  std::vector<std::string> events;
  void Add(std::string e) { events.push_back(std::move(e)); }
};

struct RecordingHost : IHostNotifications
{
  explicit RecordingHost(Log& l) : log(l) {}
  void ParameterEdited(int paramIdx, double normalized) override
  {
    // Line format "host idx normalised", with the value formatted by std::to_string.
    log.Add("host " + std::to_string(paramIdx) + " " + std::to_string(normalized));
  }
  Log& log;
};

Config TestConfig()
{
  Config c;
  // Three parameters fill ParamAt(0..2) in TestPlugin; two preset slots let the third
  // AddFactoryPreset call find no room.
  c.nParams = 3;
  c.nPresets = 2;
  c.channelIOStr = "1-1 2-2";
  // The editor size the Editor test reads back before a resize.
  c.plugWidth = 800;
  c.plugHeight = 600;
  return c;
}

template <typename Base> class TestPlugin : public Base
{
public:
  explicit TestPlugin(Log& l) : Base(InstanceInfo{}, TestConfig()), log(l)
  {
    // These indices must stay below nParams, or ParamAt has no parameter to return.
    InitGainParam(*this->ParamAt(0), "gain", 0, -30, 15, 0.1);
    InitListParam(*this->ParamAt(1), "list", 0, {"a", "b", "c"});
    InitSwitchParam(*this->ParamAt(2), "switch", true, "off", "on");
  }

  void HandleParamChange(int paramIdx, int source, int sampleOffset) override
  {
    // The value is read inside the hook, so each line shows what was stored before the hook ran.
    log.Add("change " + std::to_string(paramIdx) + " " + std::to_string(source) + " " +
            std::to_string(sampleOffset) + " value " + std::to_string(ParamValue(*this->ParamAt(paramIdx))));
  }

  using Base::AddFactoryPreset;
  using Base::RestorePreset;

  Log& log;
};

TEST(SetParamAndNotifyHost, StoresTellsTheHostThenRunsTheHookBeforeReturning)
{
  Log log;
  RecordingHost host(log);
  TestPlugin<IPlugVST3> plugin(log);
  plugin.SetHostNotifications(&host);

  // The list spans 0..2, so 0.75 maps to 1.5 and rounds to 2. The host is told the normalised form
  // of the stored value, 1.0, and only then does the hook run with source 3 and offset -1.
  plugin.SetParamAndNotifyHost(1, 0.75);

  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], "host 1 " + std::to_string(1.0));
  EXPECT_EQ(log.events[1], "change 1 3 -1 value " + std::to_string(2.0));
}

TEST(SetParamAndNotifyHost, WithoutAHostStillRunsTheHookAndIgnoresUnknownIndices)
{
  Log log;
  TestPlugin<IPlugAAX> plugin(log);
  plugin.SetParamAndNotifyHost(0, 0.5);
  // Indices 3 and -1 lie outside 0..2 and leave no line in the log.
  plugin.SetParamAndNotifyHost(3, 0.5);
  plugin.SetParamAndNotifyHost(-1, 0.5);
  ASSERT_EQ(log.events.size(), 1u);
  // Gain spans -30..15, so 0.5 maps to -7.5.
  EXPECT_EQ(log.events[0], "change 0 3 -1 value " + std::to_string(-7.5));
}

TEST(FormatWrappers, Vst3InitialisationAppliesEveryParameterInIndexOrderWithSourceZero)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  plugin.HostInitialize();
  ASSERT_EQ(log.events.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(log.events[static_cast<std::size_t>(i)].rfind("change " + std::to_string(i) + " 0 -1", 0), 0u);
}

TEST(FormatWrappers, HostAutomationCarriesItsSampleOffsetInVst3AndNoneInAax)
{
  Log log;
  TestPlugin<IPlugVST3> vst3(log);
  // VST3 passes the host's sample offset, 17; AAX reports -1. Both report source 1.
  vst3.HostAutomation(2, 0.0, 17);
  TestPlugin<IPlugAAX> aax(log);
  aax.HostSetParameter(2, 0.0);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0], "change 2 1 17 value " + std::to_string(0.0));
  EXPECT_EQ(log.events[1], "change 2 1 -1 value " + std::to_string(0.0));
}

TEST(BinaryState, RoundTripsEveryValueAndReappliesEveryParameter)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  SetParamValue(*plugin.ParamAt(0), -12.3);
  SetParamValue(*plugin.ParamAt(1), 2);
  SetParamValue(*plugin.ParamAt(2), 0);
  IByteChunk chunk;
  ASSERT_TRUE(plugin.WriteState(chunk));
  // Three values of 8 bytes each; ReadState returns the position after the last value read, 24.
  ASSERT_EQ(chunk.Size(), 3 * 8);

  TestPlugin<IPlugVST3> other(log);
  log.events.clear();
  EXPECT_EQ(other.ReadState(chunk, 0), 24);
  EXPECT_EQ(ParamValue(*other.ParamAt(0)), -12.3);
  EXPECT_EQ(ParamValue(*other.ParamAt(1)), 2);
  EXPECT_EQ(ParamValue(*other.ParamAt(2)), 0);
  ASSERT_EQ(log.events.size(), 3u);
  // A state restore reaches the hook with source 2.
  EXPECT_EQ(log.events[0].rfind("change 0 2 -1", 0), 0u);
}

TEST(BinaryState, ShortChunkStoresZeroForTheFirstMissingValueAndReportsFailure)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  IByteChunk chunk;
  chunk.Put(5.0);
  // The chunk holds 12 bytes, one double and four extra bytes, so reading the second value fails.
  chunk.Put(uint32_t{0}); // half a value: the second one is missing
  EXPECT_EQ(plugin.ReadParamsBinary(chunk, 0), -1);
  EXPECT_EQ(ParamValue(*plugin.ParamAt(0)), 5.0);
  EXPECT_EQ(ParamValue(*plugin.ParamAt(1)), 0.0);
  // The switch was initialised to true, so 1.0 shows that it was left untouched.
  EXPECT_EQ(ParamValue(*plugin.ParamAt(2)), 1.0); // not reached: keeps its value
  EXPECT_EQ(log.events.size(), 3u);               // every parameter is applied all the same
}

TEST(BinaryState, NegativeStartReadsNothingButStillApplies)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  IByteChunk chunk;
  // A negative start is returned unchanged and no value is read.
  EXPECT_EQ(plugin.ReadParamsBinary(chunk, -5), -5);
  EXPECT_EQ(log.events.size(), 3u);
}

TEST(Presets, FactoryPresetsTakeFreeSlotsAndRestoreTheirState)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  // The first call captures the defaults under the name "Empty"; the third finds both slots taken
  // and adds nothing.
  plugin.AddFactoryPreset();
  SetParamValue(*plugin.ParamAt(0), 3.0);
  plugin.AddFactoryPreset("Loud");
  plugin.AddFactoryPreset("No slot left");

  ASSERT_EQ(plugin.NPresets(), 2);
  EXPECT_EQ(plugin.PresetAt(0)->name, "Empty");
  EXPECT_EQ(plugin.PresetAt(1)->name, "Loud");

  ASSERT_TRUE(plugin.RestorePreset(0));
  EXPECT_EQ(ParamValue(*plugin.ParamAt(0)), 0.0);
  EXPECT_EQ(plugin.CurrentPresetIdx(), 0);
  ASSERT_TRUE(plugin.RestorePreset(1));
  EXPECT_EQ(ParamValue(*plugin.ParamAt(0)), 3.0);
  EXPECT_EQ(plugin.CurrentPresetIdx(), 1);
  // Index 2 does not exist, so the call fails and the current preset index stays 1.
  EXPECT_FALSE(plugin.RestorePreset(2));
  EXPECT_EQ(plugin.CurrentPresetIdx(), 1);
}

TEST(Processor, ChannelConfigurationsAndPassThrough)
{
  EXPECT_EQ(ParseChannelIO("1-1 2-2"), (std::vector<ChannelIO>{{1, 1}, {2, 2}}));
  // Malformed tokens such as "x", "-1" and "3-" are skipped, and the well-formed pairs keep their
  // order.
  EXPECT_EQ(ParseChannelIO("2-2 x -1 3- 1-1"), (std::vector<ChannelIO>{{2, 2}, {1, 1}}));
  EXPECT_TRUE(ParseChannelIO(nullptr).empty());

  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  double left[4] = {1, 2, 3, 4}, right[4] = {-1, -2, -3, -4}, outLeft[4] = {}, outRight[4] = {};
  double* in[2] = {left, right};
  double* out[2] = {outLeft, outRight};
  // The base ProcessBlock is expected to copy inputs to outputs unchanged.
  plugin.ProcessBlock(in, out, 4);
  EXPECT_EQ(std::memcmp(left, outLeft, sizeof left), 0);
  EXPECT_EQ(std::memcmp(right, outRight, sizeof right), 0);
}

TEST(Editor, InitialisationFunctionRunsEachTimeTheWebViewIsCreated)
{
  Log log;
  TestPlugin<IPlugVST3> plugin(log);
  EXPECT_FALSE(plugin.HasEditorInitFunc());
  plugin.OnWebViewCreated(); // nothing stored: nothing happens
  int runs = 0;
  plugin.SetEditorInitFunc([&] { ++runs; });
  plugin.OnWebViewCreated();
  plugin.OnWebViewCreated();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(plugin.EditorWidth(), 800);
  plugin.HandleParentWindowResize(1000, 700); // the framework's own answer follows the host
  EXPECT_EQ(plugin.EditorWidth(), 1000);
}

TEST(ByteChunk, ReadsNeverRunPastTheEnd)
{
  IByteChunk chunk;
  chunk.Put(int32_t{42});
  int32_t value = 0;
  // Get returns the position after the read: 0 + 4 = 4. Starting at 1 would need bytes up to 5 of
  // 4, and a double needs 8, so both return -1, as does a negative start.
  EXPECT_EQ(chunk.Get(&value, 0), 4);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(chunk.Get(&value, 1), -1);
  EXPECT_EQ(chunk.Get(&value, -1), -1);
  double wide = 0;
  EXPECT_EQ(chunk.Get(&wide, 0), -1);
}

} // namespace
