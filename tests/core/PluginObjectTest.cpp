/*
 * Checks the plug-in object as CreatePluginObject builds it, before any host call. It waits for
 * its first reset, and each analog stage draws its component offset from the C library's rand
 * sequence when the object is built. A host window resize leaves the editor at 800 by 600. Two
 * instances built on two threads at once each get all 20 parameters at their defaults and their
 * "Empty" preset, and keep their values apart.
 */
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{

std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

TEST(PluginObject, FreshObjectWaitsForItsFirstReset)
{
  auto plugin = MakePlugin();
  EXPECT_EQ(plugin->LastSampleRate(), 0);
  EXPECT_TRUE(plugin->ResetRequested());
}

TEST(PluginObject, EveryAnalogStageOfEveryInstanceDrawsItsOwnComponentOffset)
{
  constexpr unsigned kSeed = 20261214;
  std::srand(kSeed);
  std::vector<double> expected;
  // Eight draws are expected: four stages times two instances, in creation order a then b.
  // rand()%20 runs from 0 to 19, so each offset lies between -0.09 and 0.10.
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
  // Moving a's threshold must leave b's at 0, so the instances share no parameter storage.
  iplug::SetParamValue(*a->ParamAt(kThreshold), -20.0);
  EXPECT_EQ(iplug::ParamValue(*b->ParamAt(kThreshold)), 0.0);
}

} // namespace
