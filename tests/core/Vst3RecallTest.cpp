// A host reopens a project: the state one instance saved, restored into a fresh instance of the macOS
// flavour's bundle through its exports only, gives back every value as saved, the values the plug-in
// derives itself (the linked output trim, the automatic makeup) and those its automatic modes moved
// included, and the fresh instance plays what the saved one plays after a restart.

#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::MemoryStream;
using tarvik::vst3host::ParameterChanges;
using tarvik::vst3host::Vst3Plugin;

constexpr ParamID kThresholdId = 0;
constexpr ParamID kAttackId = 2;
constexpr ParamID kReleaseId = 3;
constexpr ParamID kMakeupId = 4;
constexpr ParamID kAutoGRId = 9;
constexpr ParamID kAutoAttRelId = 10;
constexpr ParamID kInputTrimId = 11;
constexpr ParamID kOutputTrimId = 12;
constexpr ParamID kLinkIOId = 13;
constexpr ParamID kAutoMakeupId = 14;
constexpr ParamID kAutoGainId = 15;
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 480; // 10 ms: a tick of the idle timer every block or two

using Channels = std::vector<std::vector<double>>;

Channels Tone(double seconds, double peakDb)
{
  const auto frames = static_cast<std::size_t>(kRate * seconds);
  const double amplitude = std::pow(10.0, peakDb / 20.0);
  Channels tone(2, std::vector<double>(frames));
  for (std::size_t i = 0; i < frames; ++i)
  {
    // Bursts of a tone, so that the attack/release analyser sees rises and falls.
    const double envelope = (i / 4800) % 3 == 2 ? 0.1 : 1.0;
    tone[0][i] = amplitude * envelope * std::sin(2.0 * std::numbers::pi * 700.0 * static_cast<double>(i) / kRate);
    tone[1][i] = 0.8 * tone[0][i];
  }
  return tone;
}

// The input through the plug-in in blocks, the transport running; the changes arrive with the first block.
// With idle, the host's run loop moves on by the audio rendered (the idle timer ticks).
Channels Render(Vst3Plugin& plugin, const Channels& input, ParameterChanges* changes = nullptr, bool idle = true)
{
  Channels in = input;
  Channels out(2, std::vector<double>(input[0].size(), 0.0));
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  const auto frames = static_cast<int32>(input[0].size());
  for (int32 at = 0; at < frames; at += kBlock)
  {
    const int32 n = std::min(kBlock, frames - at);
    double* inPtrs[2] = {in[0].data() + at, in[1].data() + at};
    double* outPtrs[2] = {out[0].data() + at, out[1].data() + at};
    tarvik::test::Vst3ProcessCall call(inPtrs, outPtrs, 2, n, at == 0 ? changes : nullptr, &context);
    EXPECT_EQ(call.RunOn(*plugin.Processor()), kResultOk);
    if (idle)
      plugin.Loop().AdvanceTo(plugin.Loop().NowMs() + 1000.0 * n / kRate);
  }
  return out;
}

std::vector<std::uint8_t> StateOf(Vst3Plugin& plugin)
{
  MemoryStream stream;
  EXPECT_EQ(plugin.Component()->getState(&stream), kResultOk);
  return stream.Bytes();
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

// Saved from one instance, restored into a fresh one as a host reopens a project: the same bytes come
// back, and after a restart of the saved instance both play the same samples. The analog stages draw
// their component tolerances from the C runtime's random numbers, seeded alike for both instances.
TEST(Vst3Recall, AStateComesBackAsSavedAndTheRecalledInstancePlaysAsTheSavedOne)
{
  for (const Scene& scene : kScenes)
  {
    SCOPED_TRACE(scene.what);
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
      ASSERT_NE(saved.Controller()->getParamNormalized(scene.watched), scene.before) << "the mode moved nothing";
    }
    const std::vector<std::uint8_t> state = StateOf(saved);

    std::srand(5);
    Vst3Plugin recalled(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(recalled.Ready()) << recalled.Error();
    MemoryStream stream(state);
    ASSERT_EQ(recalled.Component()->setState(&stream), kResultOk);
    MemoryStream again(state);
    ASSERT_EQ(recalled.Controller()->setComponentState(&again), kResultOk);
    EXPECT_EQ(recalled.Controller()->getParamNormalized(scene.watched),
              saved.Controller()->getParamNormalized(scene.watched));
    EXPECT_EQ(StateOf(recalled), state);
    EXPECT_TRUE(recalled.Handler().Edits().empty()) << "a recall tells the host nothing";

    ASSERT_TRUE(recalled.Start(kRate, kBlock, kSample64, 2)) << recalled.Error();
    saved.Processor()->setProcessing(false);
    saved.Processor()->setProcessing(true);
    // Without idle ticks, which fall on each instance's own clock.
    const Channels program = Tone(0.5, -9.0);
    EXPECT_EQ(Render(recalled, program, nullptr, false), Render(saved, program, nullptr, false));
  }
}

} // namespace
