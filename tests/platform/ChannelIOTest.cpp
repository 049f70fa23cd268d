/*
 * Tests the text form of channel configurations and the AAX stem formats. ParseChannelIOConfigs
 * reads space-separated "inputs-outputs" pairs, each side a dot-separated list of bus channel
 * counts, and drops malformed pairs while keeping the good ones in order. ParseChannelIO gives the
 * per-side totals of the same text.
 */
#include "platform/iplug/AAX_CIPlugParameters.h"
#include "platform/iplug/ChannelIO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iplug;

namespace
{

TEST(ChannelIOText, ParsesBusesAndSkipsMalformedConfigurations)
{
  struct Case
  {
    const char* text;
    std::vector<IOConfig> expected;
  };
  // "0" on a side yields an empty bus list, not a bus of zero channels; empty and null text both
  // give no configurations.
  const Case cases[] = {
      {"1-1 2-2", {{{1}, {1}}, {{2}, {2}}}},
      {"  1-1\t\n2-2  ", {{{1}, {1}}, {{2}, {2}}}},
      {"2.1-2", {{{2, 1}, {2}}}},
      {"2-2.2.1", {{{2}, {2, 2, 1}}}},
      {"0-2 1-0", {{{}, {2}}, {{1}, {}}}},
      {"16-16 999-1", {{{16}, {16}}, {{999}, {1}}}},
      // Each of these is malformed on its own; the good ones around them keep their order.
      {"2-2 x -1 3- 1-1", {{{2}, {2}}, {{1}, {1}}}},
      {"1--1 1-1-1 1..1-1 .1-1 1.-1 1.0-1 00-1 1000-1 1-+1 1-a 1", {}},
      {"", {}},
      {nullptr, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseChannelIOConfigs(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(ChannelIOText, TotalsAddTheBusesOfEachSide)
{
  EXPECT_EQ(ParseChannelIO("1-1 2-2"), (std::vector<ChannelIO>{{1, 1}, {2, 2}}));
  // "2.1-2.2" totals 2+1=3 inputs and 2+2=4 outputs.
  EXPECT_EQ(ParseChannelIO("2.1-2.2 0-1"), (std::vector<ChannelIO>{{3, 4}, {0, 1}}));
}

TEST(AaxStemFormats, OnlyChannelCountsWithALayoutHaveAFormat)
{
  EXPECT_EQ(StemFormatForChannelCount(1), AAX_eStemFormat_Mono);
  EXPECT_EQ(StemFormatForChannelCount(2), AAX_eStemFormat_Stereo);
  // Only 1 and 2 channels map to a format; 8 and 16 give None like the negative and zero counts.
  for (int channels : {-1, 0, 3, 8, 16, 17, 1000})
    EXPECT_EQ(StemFormatForChannelCount(channels), AAX_eStemFormat_None) << channels;
  // These pin the enum's numeric values as the code under test defines them.
  EXPECT_EQ(static_cast<uint32_t>(AAX_eStemFormat_Mono), 0x00000001u);
  EXPECT_EQ(static_cast<uint32_t>(AAX_eStemFormat_Stereo), 0x00010002u);
  EXPECT_EQ(static_cast<uint32_t>(AAX_eStemFormat_None), 0xFF9C0000u);
}

} // namespace
