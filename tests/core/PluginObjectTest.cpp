#include "core/CreatePluginObject.h"
#include "core/PluginConfig.h"
#include "core/TarvikX8VBusCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

TEST(PluginObject, ConfigurationRecord)
{
  auto plugin = MakePlugin();
  const iplug::Config& c = plugin->GetConfig();
  EXPECT_EQ(c.nParams, 20);
  EXPECT_EQ(c.nPresets, 1);
  EXPECT_STREQ(c.channelIOStr, "1-1 2-2");
  EXPECT_STREQ(c.pluginName, "TarvikX8VBusCompressor");
  EXPECT_STREQ(c.productName, "TarvikX8VBusCompressor");
  EXPECT_STREQ(c.mfrName, "Tarvik");
  EXPECT_EQ(c.vendorVersion, 0x00010001);
  EXPECT_EQ(c.uniqueID, 0x65737A70);
  EXPECT_EQ(c.mfrID, ('T' << 24) | ('a' << 16) | ('V' << 8) | 'k');
  EXPECT_EQ(c.latency, 0);
  EXPECT_FALSE(c.plugDoesMidiIn);
  EXPECT_FALSE(c.plugDoesMidiOut);
  EXPECT_FALSE(c.plugDoesMPE);
  EXPECT_TRUE(c.plugDoesChunks);
  EXPECT_EQ(c.plugType, 0);
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_EQ(c.plugWidth, 800);
  EXPECT_EQ(c.plugHeight, 600);
  EXPECT_EQ(c.plugMinWidth, 266);
  EXPECT_EQ(c.plugMaxWidth, 2400);
  EXPECT_EQ(c.plugMinHeight, 200);
  EXPECT_EQ(c.plugMaxHeight, 1800);
  EXPECT_FALSE(c.plugHostResize);
  EXPECT_EQ(plugin->ChannelIOs(), (std::vector<iplug::ChannelIO>{{1, 1}, {2, 2}}));
}

TEST(PluginObject, BundleAndAppGroupIdentifiersExistOnlyOnMacOS)
{
  auto plugin = MakePlugin();
  const iplug::Config& c = plugin->GetConfig();
#if defined(TARVIK_FLAVOUR_MAC_VST3)
  EXPECT_STREQ(c.bundleID, "com.Tarvik.vst3.TarvikX8VBusCompressor");
  EXPECT_STREQ(c.appGroupID, "group.com.Tarvik.TarvikX8VBusCompressor");
#else
  EXPECT_STREQ(c.bundleID, "");
  EXPECT_STREQ(c.appGroupID, "");
#endif
}

TEST(PluginObject, FreshObjectWaitsForItsFirstReset)
{
  auto plugin = MakePlugin();
  EXPECT_EQ(plugin->LastSampleRate(), 0);
  EXPECT_TRUE(plugin->ResetRequested());
  EXPECT_EQ(plugin->DarkMode(), 0);
  EXPECT_TRUE(plugin->UserPresetNames().empty());
}

TEST(PluginObject, EngineStandsReadyFor44100HzWithTheConstructorsSettings)
{
  auto plugin = MakePlugin();
  EXPECT_EQ(plugin->Oversampler().Factor(), 1);
  EXPECT_TRUE(plugin->Oversampler().BlockMode());
  EXPECT_EQ(plugin->Oversampler().NumInputs(), 2);
  EXPECT_EQ(plugin->Oversampler().NumOutputs(), 2);
  for (int c = 0; c < 2; ++c)
  {
    EXPECT_EQ(plugin->Compressor(c).MainFollower().sampleRate, 44100);
    EXPECT_EQ(plugin->Compressor(c).SlowFollower().sampleRate, 44100);
    for (const AnalogStage* stage : {&plugin->PreStage(c), &plugin->PostStage(c)})
    {
      EXPECT_EQ(stage->sampleRate, 44100);
      EXPECT_TRUE(stage->hissOn);
      EXPECT_FALSE(stage->analogOff);
      EXPECT_EQ(stage->headroomDb, 18.0);
      EXPECT_EQ(stage->hissLevel, 3.1622776601691746e-06);
      EXPECT_EQ(stage->stageGain, 1.0);
      EXPECT_EQ(stage->drive, 0.0);
      EXPECT_DOUBLE_EQ(stage->levelGain, std::exp(18.0 * 0.1151292546497)); // recomputed for the headroom
    }
  }
  EXPECT_EQ(plugin->InputMeter().levelOffsetDb, 18.0);
  EXPECT_EQ(plugin->InputMeter().gateLevel, -60.0);
}

TEST(PluginObject, EveryAnalogStageOfEveryInstanceDrawsItsOwnComponentOffset)
{
  constexpr unsigned kSeed = 20261214;
  std::srand(kSeed);
  std::vector<double> expected;
  for (int i = 0; i < 8; ++i)
    expected.push_back((std::rand() % 20 - 9) / 100.0);

  std::srand(kSeed);
  auto a = MakePlugin();
  auto b = MakePlugin();
  std::vector<double> drawn;
  for (auto* plugin : {a.get(), b.get()})
    drawn.insert(drawn.end(), {plugin->PreStage(0).componentOffset, plugin->PreStage(1).componentOffset,
                               plugin->PostStage(0).componentOffset, plugin->PostStage(1).componentOffset});
  EXPECT_EQ(drawn, expected);
}

TEST(PluginObject, HostWindowResizeLeavesTheEditorSize)
{
  auto plugin = MakePlugin();
  plugin->HandleParentWindowResize(1200, 900);
  EXPECT_EQ(plugin->EditorWidth(), 800);
  EXPECT_EQ(plugin->EditorHeight(), 600);
}

TEST(PluginObject, TwoInstancesCreatedAtOnceAreCompleteAndIndependent)
{
  std::unique_ptr<TarvikX8VBusCompressor> a, b;
  std::thread first([&] { a.reset(CreatePluginObject({})); });
  std::thread second([&] { b.reset(CreatePluginObject({})); });
  first.join();
  second.join();
  ASSERT_TRUE(a && b);
  ASSERT_NE(a.get(), b.get());
  for (auto* plugin : {a.get(), b.get()})
  {
    ASSERT_EQ(plugin->NParams(), 20);
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(i)), plugin->ParamAt(i)->Default());
    EXPECT_EQ(plugin->PresetAt(0)->name, "Empty");
  }
  iplug::SetParamValue(*a->ParamAt(kThreshold), -20.0);
  EXPECT_EQ(iplug::ParamValue(*b->ParamAt(kThreshold)), 0.0);
}

} // namespace
