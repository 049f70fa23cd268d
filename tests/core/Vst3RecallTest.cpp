// A host reopens a project: the state one instance saved, restored into a fresh instance of the macOS
// flavour's bundle through its exports only, gives back every value as saved, the values the plug-in
// derives itself (the linked output trim, the automatic makeup) and those its automatic modes moved
// included, and the fresh instance plays what the saved one plays after a restart. Some hosts then send
// every value again, as they hold them, with the first block: the plug-in takes them and derives nothing
// from them, and tells the host only values it holds.

#include "tests/core/Vst3HostBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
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
constexpr int32 kBlock = 480; // 10 ms: a tick of the idle timer every block or two

Channels Tone(double seconds, double peakDb)
{
  return tarvik::test::ToneBursts(kRate, seconds, peakDb);
}

Channels Render(Vst3Plugin& plugin, const Channels& input, ParameterChanges* changes = nullptr,
                bool idle = true)
{
  return tarvik::test::RenderBlocks(plugin, input, kRate, kBlock, changes, idle);
}

// What the user did before saving: moves, each as the host's automation of one block followed by some
// audio.
struct Move
{
  std::vector<std::pair<ParamID, double>> changes; // normalised values
  double seconds = 0.05;
  double peakDb = -12.0;
};

struct Scene
{
  const char* what;
  std::vector<Move> moves;
  ParamID watched; // the parameter whose saved value a recall used to lose, or that an automatic mode moved
  double before;   // its normalised value before the automatic mode moved it (-1 when no mode moves it)
};

// Normalised values: makeup 36 dB of 0..40 is 0.9; a trim of -25.5 dB of -30..+15 is 0.1.
const Scene kScenes[] = {
    {"makeup 36 dB by hand around switching automatic makeup on",
     {{{{kMakeupId, 0.9}}}, {{{kAutoMakeupId, 1.0}}}, {{{kMakeupId, 0.9}}}},
     kMakeupId,
     -1.0},
    {"automatic makeup on, then makeup 36 dB by hand",
     {{{{kThresholdId, 0.6}}}, {{{kAutoMakeupId, 1.0}}}, {{{kMakeupId, 0.9}}}},
     kMakeupId,
     -1.0},
    {"input trim -25.5 dB, then link I/O on", {{{{kInputTrimId, 0.1}}}, {{{kLinkIOId, 1.0}}}}, kOutputTrimId, -1.0},
    {"link I/O on, then output trim -25.5 dB by hand",
     {{{{kLinkIOId, 1.0}}}, {{{kInputTrimId, 0.4}}}, {{{kOutputTrimId, 0.1}}}},
     kOutputTrimId,
     -1.0},
    // Makeup 3 dB of 0..40 is 0.075; ratio "4" is the middle of three; trims of -6 and +2 dB are 24/45 and
    // 32/45.
    {"automatic makeup on at -20 dB and ratio 4 (7.06 dB), then makeup 3 dB by hand",
     {{{{kThresholdId, 0.6}, {kRatioId, 0.5}}}, {{{kAutoMakeupId, 1.0}}}, {{{kMakeupId, 0.075}}}},
     kMakeupId,
     -1.0},
    {"link I/O on, input trim -6 dB (output +6 dB), then output trim +2 dB by hand",
     {{{{kLinkIOId, 1.0}}}, {{{kInputTrimId, 24.0 / 45.0}}}, {{{kOutputTrimId, 32.0 / 45.0}}}},
     kOutputTrimId,
     -1.0},
    {"automatic gain moved the input trim, linked to the output trim",
     {{{{kLinkIOId, 1.0}, {kAutoGainId, 1.0}}, 1.5, -30.0}},
     kInputTrimId,
     2.0 / 3.0},
    {"automatic gain-reduction control moved the threshold",
     {{{{kAutoGRId, 1.0}}, 1.5, -3.0}},
     kThresholdId,
     1.0},
    {"automatic attack/release moved the attack and the release",
     {{{{kAttackId, 0.0}, {kReleaseId, 0.0}}}, {{{kAutoAttRelId, 1.0}}, 1.5, -6.0}},
     kAttackId,
     0.0},
};

// How a host brings the values of a reopened project back after it restored the state: not at all, or
// every value as it holds them, in id order, with the first block; Ardour also writes each to the
// controller first.
enum class SendsAgain
{
  Nothing,
  WithTheBlock,
  ToTheControllerAndWithTheBlock,
};

// Saved from one instance, restored into a fresh one as a host reopens a project: the same bytes come
// back, and after a restart of the saved instance both play the same samples and hold the same values,
// whatever the host sends again. The analog stages draw their component tolerances from the C runtime's
// random numbers, seeded alike for both instances.
TEST(Vst3Recall, AStateComesBackAsSavedAndTheRecalledInstancePlaysAsTheSavedOne)
{
  for (const SendsAgain sends :
       {SendsAgain::Nothing, SendsAgain::WithTheBlock, SendsAgain::ToTheControllerAndWithTheBlock})
  {
    for (const Scene& scene : kScenes)
    {
      SCOPED_TRACE(scene.what);
      SCOPED_TRACE("the host sends again: " + std::to_string(static_cast<int>(sends)));
      std::srand(5);
      Vst3Plugin saved(TARVIK_VST3_BUNDLE_MAC_VST3);
      ASSERT_TRUE(saved.Start(kRate, kBlock, kSample64, 2)) << saved.Error();
      for (const Move& move : scene.moves)
      {
        ParameterChanges changes;
        for (const auto& [id, value] : move.changes)
        {
          saved.Controller()->setParamNormalized(id, value);
          changes.Add(id, 0, value);
        }
        Render(saved, Tone(move.seconds, move.peakDb), &changes);
      }
      if (scene.before >= 0.0)
      {
        ASSERT_NE(saved.Controller()->getParamNormalized(scene.watched), scene.before)
            << "the mode moved nothing";
      }
      const std::vector<std::uint8_t> state = StateOf(saved);

      std::srand(5);
      Vst3Plugin recalled(TARVIK_VST3_BUNDLE_MAC_VST3);
      ASSERT_TRUE(recalled.Ready()) << recalled.Error();
      ASSERT_TRUE(tarvik::test::Restore(recalled, state));
      EXPECT_EQ(recalled.Controller()->getParamNormalized(scene.watched),
                saved.Controller()->getParamNormalized(scene.watched));
      EXPECT_EQ(StateOf(recalled), state);
      EXPECT_TRUE(recalled.Handler().Edits().empty()) << "a recall tells the host nothing";

      ASSERT_TRUE(recalled.Start(kRate, kBlock, kSample64, 2)) << recalled.Error();
      ParameterChanges sentAgain;
      for (const ParameterInfo& info : recalled.Parameters())
      {
        const ParamValue held = saved.Controller()->getParamNormalized(info.id);
        if (sends == SendsAgain::ToTheControllerAndWithTheBlock)
          recalled.Controller()->setParamNormalized(info.id, held);
        if (sends != SendsAgain::Nothing)
          sentAgain.Add(info.id, 0, held);
      }
      saved.Processor()->setProcessing(false);
      saved.Processor()->setProcessing(true);
      // Without idle ticks, which fall on each instance's own clock.
      const Channels program = Tone(0.5, -9.0);
      EXPECT_EQ(Render(recalled, program, &sentAgain, false), Render(saved, program, nullptr, false));
      EXPECT_EQ(StateOf(recalled), StateOf(saved));
    }
  }
}

} // namespace
