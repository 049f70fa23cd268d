// What a host reads of the plug-in before it processes anything: who it is, the channel layouts it
// takes and the editor sizes it allows. The macOS deliverable also carries its bundle identifiers.

#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

class PluginIdentity : public ::testing::Test
{
protected:
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  const iplug::Config& config = plugin->GetConfig();
};

TEST_F(PluginIdentity, NamesTheProductItsMakerAndItsVersion)
{
  EXPECT_STREQ(config.pluginName, "TarvikX8VBusCompressor");
  EXPECT_STREQ(config.productName, "TarvikX8VBusCompressor");
  EXPECT_STREQ(config.mfrName, "Tarvik");
  EXPECT_EQ(config.vendorVersion, 0x00010001) << "1.0.1";
  EXPECT_EQ(config.uniqueID, 0x65737A70);
  EXPECT_EQ(config.mfrID, ('T' << 24) | ('a' << 16) | ('V' << 8) | 'k');
}

TEST_F(PluginIdentity, TakesMonoOrStereoInPlace)
{
  EXPECT_EQ(plugin->ChannelIOs(), (std::vector<iplug::ChannelIO>{{1, 1}, {2, 2}}));
  EXPECT_EQ(plugin->MaxOutputChannels(), 2);
}

TEST_F(PluginIdentity, OpensItsEditorAt800By600WithinItsLimits)
{
  EXPECT_TRUE(config.plugHasUI);
  EXPECT_EQ(plugin->EditorWidth(), 800);
  EXPECT_EQ(plugin->EditorHeight(), 600);
  EXPECT_EQ(config.plugMinWidth, 266);
  EXPECT_EQ(config.plugMaxWidth, 2400);
  EXPECT_EQ(config.plugMinHeight, 200);
  EXPECT_EQ(config.plugMaxHeight, 1800);
  EXPECT_FALSE(config.plugHostResize) << "only the page resizes the editor";
}

TEST_F(PluginIdentity, BundleAndAppGroupIdentifiersExistOnlyOnMacOS)
{
#if defined(TARVIK_FLAVOUR_MAC_VST3)
  EXPECT_STREQ(config.bundleID, "com.Tarvik.vst3.TarvikX8VBusCompressor");
  EXPECT_STREQ(config.appGroupID, "group.com.Tarvik.TarvikX8VBusCompressor");
#else
  EXPECT_STREQ(config.bundleID, "");
  EXPECT_STREQ(config.appGroupID, "");
#endif
}

} // namespace
