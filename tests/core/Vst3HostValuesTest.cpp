// The values a host sets, through the macOS flavour's bundle's exports only: a link's source and its target
// set in one block, in either order of their queues; a real move after a recall, written to the
// controller first as Ardour does; and the attack under automatic release, whatever the order in which
// the attack and the release came. What plays and what the host is told follow the values alone.

#include "tests/core/Vst3HostBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace tarvik::test;
using tarvik::vst3host::ParameterChanges;
using tarvik::vst3host::Vst3Plugin;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 480;

// Normalised values: trims of -30..+15 dB, makeup of 0..40 dB, threshold of -50..0 dB, the release's
// "Auto" the last of five items, an attack index the share of five steps.
double Trim(double dB)
{
  return (dB + 30.0) / 45.0;
}
double Makeup(double dB)
{
  return dB / 40.0;
}
double Threshold(double dB)
{
  return (dB + 50.0) / 50.0;
}
constexpr double kReleaseAuto = 1.0;
constexpr double kRatio4 = 0.5;
double Attack(int index)
{
  return index / 5.0;
}

Channels Render(Vst3Plugin& plugin, const Channels& input, ParameterChanges* changes = nullptr,
                std::vector<Told>* told = nullptr)
{
  return tarvik::test::RenderBlocks(plugin, input, kRate, kBlock, changes, false, told);
}

// One block of quiet tone with these changes, each written to the controller first when asked, as
// Ardour does for every value it sends.
std::vector<Told> Send(Vst3Plugin& plugin, const std::vector<std::pair<ParamID, double>>& values,
                       bool controllerFirst = false)
{
  ParameterChanges changes;
  for (const auto& [id, value] : values)
  {
    if (controllerFirst)
      plugin.Controller()->setParamNormalized(id, value);
    changes.Add(id, 0, value);
  }
  std::vector<Told> told;
  Render(plugin, tarvik::test::ToneBursts(kRate, 0.01, -20.0), &changes, &told);
  return told;
}

// A link or the automatic makeup, switched on, and a block in which the host sets both the source and
// the value the plug-in would derive from it.
struct DerivedPair
{
  const char* what;
  std::vector<std::pair<ParamID, double>> switchedOn;
  std::pair<ParamID, double> source;
  std::pair<ParamID, double> target;
};

const DerivedPair kPairs[] = {
    {"link I/O: input trim -6 dB, output trim +2 dB",
     {{kLinkIOId, 1.0}},
     {kInputTrimId, Trim(-6.0)},
     {kOutputTrimId, Trim(2.0)}},
    {"automatic makeup at ratio 4: threshold -20 dB, makeup 3 dB",
     {{kRatioId, kRatio4}, {kAutoMakeupId, 1.0}},
     {kThresholdId, Threshold(-20.0)},
     {kMakeupId, Makeup(3.0)}},
};

// Whichever queue comes first, the host's own value of the target is the one the plug-in holds and plays
// after the block, and the host is told nothing else of it: the instance plays as one given the same two
// values with the link or the automatic makeup off, where nothing derives.
TEST(Vst3HostValues, InOneBlockTheHostsValueOfALinksTargetWinsInEitherOrder)
{
  for (const DerivedPair& pair : kPairs)
  {
    for (const bool targetFirst : {false, true})
    {
      for (const bool controllerFirst : {false, true})
      {
        SCOPED_TRACE(pair.what);
        SCOPED_TRACE(std::string(targetFirst ? "target's queue first" : "source's queue first") +
                     (controllerFirst ? ", written to the controller first" : ""));
        std::srand(5);
        Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3);
        ASSERT_TRUE(plugin.Start(kRate, kBlock, kSample64, 2)) << plugin.Error();
        Send(plugin, pair.switchedOn);
        const std::vector<Told> told = targetFirst
                                           ? Send(plugin, {pair.target, pair.source}, controllerFirst)
                                           : Send(plugin, {pair.source, pair.target}, controllerFirst);
        EXPECT_EQ(plugin.Controller()->getParamNormalized(pair.target.first), pair.target.second);
        for (const Told& block : told)
        {
          if (block.count(pair.target.first))
          {
            EXPECT_EQ(block.at(pair.target.first), pair.target.second);
          }
        }

        std::srand(5);
        Vst3Plugin underived(TARVIK_VST3_BUNDLE_MAC_VST3);
        ASSERT_TRUE(underived.Start(kRate, kBlock, kSample64, 2)) << underived.Error();
        std::vector<std::pair<ParamID, double>> sameValues;
        for (const auto& [id, value] : pair.switchedOn)
          sameValues.emplace_back(id, id == kLinkIOId || id == kAutoMakeupId ? 0.0 : value);
        Send(underived, sameValues);
        Send(underived, {pair.source, pair.target});
        const Channels program = tarvik::test::ToneBursts(kRate, 0.3, -6.0);
        EXPECT_EQ(Render(plugin, program), Render(underived, program));
      }
    }
  }
}

// After a recall and the host's sending every value again, a real move of a link's source, written to
// the controller first and then sent with the block, derives as any change does, and the host is told
// the derived value with that block.
TEST(Vst3HostValues, AMoveAfterARecallDerivesAndTheHostIsToldTheDerivedValue)
{
  std::srand(5);
  Vst3Plugin saved(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(saved.Start(kRate, kBlock, kSample64, 2)) << saved.Error();
  Send(saved,
       {{kRatioId, kRatio4}, {kThresholdId, Threshold(-20.0)}, {kLinkIOId, 1.0}, {kAutoMakeupId, 1.0}});
  Send(saved, {{kInputTrimId, Trim(-6.0)}});
  Send(saved, {{kMakeupId, Makeup(3.0)}, {kOutputTrimId, Trim(2.0)}});

  Vst3Plugin recalled(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(tarvik::test::Restore(recalled, StateOf(saved)));
  ASSERT_TRUE(recalled.Start(kRate, kBlock, kSample64, 2)) << recalled.Error();
  std::vector<std::pair<ParamID, double>> every;
  for (const ParameterInfo& info : recalled.Parameters())
    every.emplace_back(info.id, saved.Controller()->getParamNormalized(info.id));
  Send(recalled, every, true);
  EXPECT_EQ(StateOf(recalled), StateOf(saved)) << "the values sent again derived something";

  struct MoveCase
  {
    const char* what;
    std::pair<ParamID, double> move;
    ParamID derived;
    double expected;
  };
  // Makeup at -30 dB and ratio 3.4: ((0 + 30) / 3.4 - 30) / 2 = -180/17, so 180/17 dB.
  const MoveCase moves[] = {
      {"input trim to -12 dB", {kInputTrimId, Trim(-12.0)}, kOutputTrimId, Trim(12.0)},
      {"threshold to -30 dB", {kThresholdId, Threshold(-30.0)}, kMakeupId, Makeup(180.0 / 17.0)},
  };
  for (const MoveCase& c : moves)
  {
    SCOPED_TRACE(c.what);
    const std::vector<Told> told = Send(recalled, {c.move}, true);
    EXPECT_NEAR(recalled.Controller()->getParamNormalized(c.derived), c.expected, 1e-12);
    ASSERT_TRUE(told.front().count(c.derived)) << "the host was not told with the block";
    EXPECT_EQ(told.front().at(c.derived), recalled.Controller()->getParamNormalized(c.derived));
  }
}

// Release "Auto" with each attack, the attack chosen after the release or before it, a block between:
// the two orders play the same, and an instance recalled from either plays as the one that saved.
TEST(Vst3HostValues, UnderAutomaticReleaseTheAttackSoundsTheSameWhateverTheOrder)
{
  const Channels program = tarvik::test::ToneBursts(kRate, 0.6, -6.0);
  for (int attack = 0; attack < 6; ++attack)
  {
    SCOPED_TRACE("attack index " + std::to_string(attack));
    std::vector<Channels> played;
    for (const bool releaseFirst : {true, false})
    {
      std::srand(5);
      Vst3Plugin saved(TARVIK_VST3_BUNDLE_MAC_VST3);
      ASSERT_TRUE(saved.Start(kRate, kBlock, kSample64, 2)) << saved.Error();
      Send(saved, {{kThresholdId, Threshold(-30.0)}});
      Send(saved, {{releaseFirst ? kReleaseId : kAttackId, releaseFirst ? kReleaseAuto : Attack(attack)}});
      Send(saved, {{releaseFirst ? kAttackId : kReleaseId, releaseFirst ? Attack(attack) : kReleaseAuto}});

      std::srand(5);
      Vst3Plugin recalled(TARVIK_VST3_BUNDLE_MAC_VST3);
      ASSERT_TRUE(tarvik::test::Restore(recalled, StateOf(saved)));
      ASSERT_TRUE(recalled.Start(kRate, kBlock, kSample64, 2)) << recalled.Error();
      saved.Processor()->setProcessing(false);
      saved.Processor()->setProcessing(true);
      played.push_back(Render(saved, program));
      EXPECT_EQ(Render(recalled, program), played.back())
          << (releaseFirst ? "release first" : "attack first");
    }
    EXPECT_EQ(played[0], played[1]);
  }
}

} // namespace
