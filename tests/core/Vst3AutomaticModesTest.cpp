// The automatic modes as a host hears them, through the macOS flavour's bundle's exports only: switching
// automatic gain on moves the level from where it is to where it settles without a dip first, whatever the
// host's block size, and the host hears of a value only when it changes.

#include "engine/AutoGainVU.h"
#include "engine/Decibels.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/BlockSplits.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::ComponentHandler;
using tarvik::vst3host::ParameterChanges;
using tarvik::vst3host::Vst3Plugin;

constexpr ParamID kAttackId = 2;
constexpr ParamID kCompInId = 5;
constexpr ParamID kAnalogId = 6;
constexpr ParamID kHissId = 7;
constexpr ParamID kAutoAttRelId = 10;
constexpr ParamID kInputTrimId = 11;
constexpr ParamID kLinkIOId = 13;
constexpr ParamID kAutoGainId = 15;
constexpr double kRate = 48000.0;
// One period of the tone: a window of it reads the tone's level whatever its phase.
constexpr int kPeriod = 48;
constexpr double kToneDb = -30.0;

// A steady 1 kHz tone at kToneDb, the same on both channels.
std::vector<double> SteadyTone(std::size_t frames)
{
  const double amplitude = Decibels::lin(kToneDb);
  std::vector<double> tone(frames);
  for (std::size_t i = 0; i < frames; ++i)
    tone[i] = amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(i % kPeriod) / kPeriod);
  return tone;
}

// The plain input trim in dB of a normalised value (-30 to +15 dB).
double TrimDb(double normalized)
{
  return -30.0 + 45.0 * normalized;
}

// The host's side of a run: blocks of the given lengths (repeated), the transport running, the run loop
// moved on by the audio rendered; the changes of the block that starts at switchAt go with it.
struct Heard
{
  std::vector<double> output; // the left channel
  // Every value the host was told, per parameter, in the order it heard them: the block's output changes
  // as the block returns, then what the main thread handed the component handler until the next block.
  std::map<ParamID, std::vector<double>> told;
};

Heard Render(Vst3Plugin& plugin, const std::vector<double>& input, const std::vector<int32>& blocks,
           std::size_t switchAt, ParameterChanges& changes)
{
  Heard run;
  std::vector<double> left = input, right = input;
  run.output.assign(input.size(), 0.0);
  std::vector<double> outRight(input.size(), 0.0);
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  std::size_t handled = 0;
  std::size_t next = 0;
  for (std::size_t at = 0; at < input.size();)
  {
    const auto n = static_cast<int32>(std::min<std::size_t>(static_cast<std::size_t>(blocks[next++ % blocks.size()]),
                                                            input.size() - at));
    double* ins[2] = {left.data() + at, right.data() + at};
    double* outs[2] = {run.output.data() + at, outRight.data() + at};
    ParameterChanges edits;
    tarvik::test::Vst3ProcessCall call(ins, outs, 2, n, at == switchAt ? &changes : nullptr, &context);
    call.data.outputParameterChanges = &edits;
    EXPECT_EQ(call.RunOn(*plugin.Processor()), kResultOk);
    for (int32 q = 0; q < edits.getParameterCount(); ++q)
    {
      IParamValueQueue* queue = edits.getParameterData(q);
      for (int32 p = 0; p < queue->getPointCount(); ++p)
      {
        int32 offset = 0;
        ParamValue value = 0.0;
        queue->getPoint(p, offset, value);
        run.told[queue->getParameterId()].push_back(value);
      }
    }
    plugin.Loop().AdvanceTo(plugin.Loop().NowMs() + 1000.0 * n / kRate);
    const auto handlerEdits = plugin.Handler().Edits();
    for (; handled < handlerEdits.size(); ++handled)
    {
      if (handlerEdits[handled].kind == 'p')
        run.told[handlerEdits[handled].id].push_back(handlerEdits[handled].value);
    }
    at += static_cast<std::size_t>(n);
  }
  return run;
}

// The level of the left output over each period, in dB.
std::vector<double> PeriodLevelsDb(const std::vector<double>& output)
{
  std::vector<double> levels;
  for (std::size_t at = 0; at + kPeriod <= output.size(); at += kPeriod)
  {
    double sum = 0.0;
    for (std::size_t i = at; i < at + kPeriod; ++i)
      sum += output[i] * output[i];
    levels.push_back(10.0 * std::log10(sum / kPeriod) + 10.0 * std::log10(2.0)); // peak of a sine
  }
  return levels;
}

// The gain the meter learns from the steady tone: what automatic gain settles on, from wherever it starts.
double LearnedGainDb(std::size_t frames, int block)
{
  AutoGainVU meter;
  meter.levelOffsetDb = 18.0;
  meter.gateLevel = -60.0;
  meter.numChannels = 2;
  meter.Prepare(static_cast<int>(kRate));
  std::vector<double> left = SteadyTone(frames), right = left;
  for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(block))
  {
    double* channels[2] = {left.data() + at, right.data() + at};
    meter.Process(channels, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - at)));
  }
  return Decibels::kGainToDb * std::log(meter.TargetGain());
}
} // namespace

// Automatic gain switched on 0.25 s into a steady tone: the level rises from the trim in use (0 dB) to the
// learned gain and never falls more than 1 dB below both on its way, at every block size a host may use.
// Only the trim shapes the level: the compressor, the analog stages and their hiss are off.
TEST(Vst3AutomaticModes, SwitchingAutomaticGainOnMovesTheLevelFromWhereItIsWithoutADip)
{
  const std::size_t frames = static_cast<std::size_t>(kRate * 4.0);
  const std::size_t switchFrame = 12000;
  const std::vector<double> input = SteadyTone(frames);
  const std::vector<std::size_t> randomSizes =
      tarvik::test::RandomBlockSizes(frames, /*seed*/ 29, {1, std::size_t{4096}});
  struct Case
  {
    std::string what;
    std::vector<int32> blocks;
    int32 maxBlock;
  };
  const Case cases[] = {{"blocks of 32", {32}, 32},
                        {"blocks of 64", {64}, 64},
                        {"blocks of 512", {512}, 512},
                        {"blocks of 4096", {4096}, 4096},
                        {"random blocks", {randomSizes.begin(), randomSizes.end()}, 4096}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(plugin.Start(kRate, c.maxBlock, kSample64, 2)) << plugin.Error();
    ParameterChanges setUp;
    for (ParamID id : {kCompInId, kAnalogId, kHissId})
      setUp.Add(id, 0, 0.0);
    // The switch goes with the block that starts at or after switchFrame.
    std::size_t switchAt = 0;
    for (std::size_t at = 0, b = 0; at < frames; at += static_cast<std::size_t>(c.blocks[b++ % c.blocks.size()]))
    {
      if (at >= switchFrame)
      {
        switchAt = at;
        break;
      }
    }
    ParameterChanges switchOn;
    switchOn.Add(kAutoGainId, 0, 1.0);
    Render(plugin, std::vector<double>(64, 0.0), {64}, 0, setUp);
    const Heard run = Render(plugin, input, c.blocks, switchAt, switchOn);

    const std::vector<double> levels = PeriodLevelsDb(run.output);
    const std::size_t firstAfter = switchAt / kPeriod + 1;
    const double beforeDb = levels[firstAfter - 2];
    EXPECT_NEAR(beforeDb, kToneDb, 0.1) << "unity gain before the switch";
    const double settledTrimDb = TrimDb(plugin.Controller()->getParamNormalized(kInputTrimId));
    EXPECT_NEAR(settledTrimDb, LearnedGainDb(frames - switchAt, 512), 0.05) << "settled where it learned";
    const double floorDb = std::min(beforeDb, kToneDb + settledTrimDb) - 1.0;
    const auto deepest = std::min_element(levels.begin() + static_cast<std::ptrdiff_t>(firstAfter), levels.end());
    EXPECT_GE(*deepest, floorDb) << "dips at " << (deepest - levels.begin()) * kPeriod << " frames";
  }
}

// Automatic attack/release, automatic gain and the link on for some seconds of a steady signal: the host
// hears each value once, never the value it heard last for that parameter, through the block's output
// changes (the audio thread's edits) and through the component handler (the idle tick's).
TEST(Vst3AutomaticModes, TheHostHearsOfAValueOnlyWhenItChanges)
{
  const std::size_t frames = static_cast<std::size_t>(kRate * 6.0);
  std::vector<double> input = SteadyTone(frames);
  for (std::size_t i = 0; i < frames; ++i)
    input[i] *= (i / 9600) % 4 == 3 ? 0.05 : 1.0; // a dip now and then, for the attack/release analyser
  for (int32 block : {64, 512})
  {
    SCOPED_TRACE(block);
    Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(plugin.Start(kRate, block, kSample64, 2)) << plugin.Error();
    ParameterChanges changes;
    changes.Add(kAttackId, 0, 1.0); // "30ms", which the automatic setting replaces
    changes.Add(kLinkIOId, 0, 1.0);
    changes.Add(kAutoGainId, 0, 1.0);
    changes.Add(kAutoAttRelId, 0, 1.0);
    const Heard run = Render(plugin, input, {block}, 0, changes);

    ASSERT_FALSE(run.told.empty());
    EXPECT_TRUE(run.told.count(kInputTrimId)) << "automatic gain moved the trim";
    EXPECT_TRUE(run.told.count(kAttackId)) << "automatic attack/release moved the attack";
    for (const auto& [id, values] : run.told)
    {
      for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_NE(values[i], values[i - 1]) << "parameter " << id << ", edit " << i << " of " << values.size();
    }
  }
}
