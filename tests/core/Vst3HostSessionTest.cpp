// A host's session with the macOS flavour's bundle, through its exports only: processing at every host
// rate a host may run, and the host state saved by one instance and restored into a fresh one.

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
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::MemoryStream;
using tarvik::vst3host::ParameterChanges;
using tarvik::vst3host::Vst3Plugin;

constexpr ParamID kThresholdId = 0;
constexpr ParamID kRatioId = 1;
constexpr ParamID kAttackId = 2;
constexpr ParamID kReleaseId = 3;
constexpr ParamID kAnalogId = 6;
constexpr ParamID kHissId = 7;
constexpr ParamID kDryWetId = 19;
constexpr ParamID kBypassId = 65536;
constexpr int32 kMaxBlock = 512;
// How far two instances' outputs may lie apart on the same audio (their analog stages differ a little).
constexpr double kInstanceSpread = 2e-3;

using Channels = std::vector<std::vector<double>>;

Channels Tone(double rate, double seconds, double amplitude)
{
  const auto frames = static_cast<std::size_t>(rate * seconds);
  Channels tone(2, std::vector<double>(frames));
  for (std::size_t i = 0; i < frames; ++i)
  {
    tone[0][i] = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate);
    tone[1][i] = tone[0][i];
  }
  return tone;
}

// Runs the input through the plug-in in blocks of the given lengths (repeated as needed), 64-bit, the
// transport running; the changes arrive with the first block.
Channels Render(Vst3Plugin& plugin, const Channels& input, const std::vector<int32>& blocks,
                ParameterChanges* changes = nullptr)
{
  Channels in = input;
  Channels out(2, std::vector<double>(input[0].size(), 0.0));
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  const auto frames = static_cast<int32>(input[0].size());
  std::size_t next = 0;
  for (int32 at = 0; at < frames;)
  {
    const int32 n = std::min(blocks[next++ % blocks.size()], frames - at);
    double* inPtrs[2] = {in[0].data() + at, in[1].data() + at};
    double* outPtrs[2] = {out[0].data() + at, out[1].data() + at};
    tarvik::test::Vst3ProcessCall call(inPtrs, outPtrs, 2, n, at == 0 ? changes : nullptr, &context);
    EXPECT_EQ(call.RunOn(*plugin.Processor()), kResultOk);
    at += n;
  }
  return out;
}

double RmsDb(const std::vector<double>& x, std::size_t from)
{
  double sum = 0.0;
  for (std::size_t i = from; i < x.size(); ++i)
    sum += x[i] * x[i];
  return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// The compressor's level at its output for a steady tone whose detector settles on the output's peak:
// the output peak Lo is the input peak Li plus the gain n x slope x (T - Lo) of the curve above the
// threshold T (raised to the ratio's integer power n), so Lo = (Li + n s T) / (1 + n s).
double SettledPeakDb(double inputPeakDb, double thresholdDb, double ratio, int exponent)
{
  const double ns = exponent * (1.0 - 1.0 / ratio);
  return (inputPeakDb + ns * thresholdDb) / (1.0 + ns);
}

// Threshold -30 dB, ratio 3.4 (the second of the list), the fastest attack and release, the analog
// stages and their hiss off, fully wet, no makeup: only the compressor shapes the level.
void CompressorSettings(ParameterChanges& changes)
{
  changes.Add(kThresholdId, 0, 0.4);
  changes.Add(kRatioId, 0, 0.5);
  changes.Add(kAttackId, 0, 0.0);
  changes.Add(kReleaseId, 0, 0.0);
  changes.Add(kAnalogId, 0, 0.0);
  changes.Add(kHissId, 0, 0.0);
  changes.Add(kDryWetId, 0, 1.0);
}

// From 8 kHz to 384 kHz, fractional rates among them: "Auto" picks each rate's oversampling, and the
// settled reduction of a loud tone is what the curve gives at every one of them. A split of the same
// audio into other block lengths gives the same samples: nothing restarts the engine block by block.
TEST(Vst3HostSession, CompressesALoudToneAlikeAtEveryHostRate)
{
  const double rates[] = {8000.0,  11025.0, 22050.0,  32000.0,  44100.0,  44100.37, 47999.5, 48000.0,
                          88200.0, 96000.0, 176400.0, 191999.9, 192000.0, 352800.0, 384000.0};
  const double inputPeakDb = -6.0;
  const double expectedReductionDb = inputPeakDb - SettledPeakDb(inputPeakDb, -30.0, 3.4, 4);
  for (double rate : rates)
  {
    SCOPED_TRACE(rate);
    const Channels input = Tone(rate, 0.6, std::pow(10.0, inputPeakDb / 20.0));
    const std::vector<std::size_t> sizes = tarvik::test::RandomBlockSizes(
        input[0].size(), /*seed*/ 15, {1, static_cast<std::size_t>(kMaxBlock)});
    const std::vector<int32> randomBlocks(sizes.begin(), sizes.end());

    Channels outputs[2];
    for (int split = 0; split < 2; ++split)
    {
      Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3, u"Session Host");
      ASSERT_TRUE(plugin.Ready()) << plugin.Error();
      ASSERT_TRUE(plugin.Start(rate, kMaxBlock, kSample64, 2)) << plugin.Error();
      ParameterChanges changes;
      CompressorSettings(changes);
      outputs[split] =
          Render(plugin, input, split == 0 ? std::vector<int32>{kMaxBlock} : randomBlocks, &changes);
    }
    for (std::size_t c = 0; c < 2; ++c)
    {
      ASSERT_TRUE(
          std::all_of(outputs[0][c].begin(), outputs[0][c].end(), [](double x) { return std::isfinite(x); }));
      // The last third: the compressor has long settled (its attack and release are below 0.1 s).
      const std::size_t from = input[c].size() * 2 / 3;
      const double reductionDb = RmsDb(input[c], from) - RmsDb(outputs[0][c], from);
      EXPECT_NEAR(reductionDb, expectedReductionDb, 0.25) << "channel " << c;
      // Each instance's analog stages have their own component tolerances, which move the samples by
      // far less than a restart of the oversampler's filters at a block boundary would.
      double difference = 0.0;
      for (std::size_t i = 0; i < input[c].size(); ++i)
        difference = std::max(difference, std::fabs(outputs[0][c][i] - outputs[1][c][i]));
      EXPECT_LT(difference, kInstanceSpread) << "channel " << c << ": another split gave other samples";
    }
  }
}
} // namespace

namespace
{
// What one instance's host state holds: every parameter's normalised value, the host bypass included.
std::vector<std::pair<ParamID, double>> Values(Vst3Plugin& plugin)
{
  std::vector<std::pair<ParamID, double>> values;
  for (const ParameterInfo& info : plugin.Parameters())
    values.emplace_back(info.id, plugin.Controller()->getParamNormalized(info.id));
  return values;
}

std::vector<std::uint8_t> StateOf(Vst3Plugin& plugin, FUnknown* side)
{
  MemoryStream stream;
  tresult result = kResultFalse;
  if (side == plugin.Controller())
    result = plugin.Controller()->getState(&stream);
  else
    result = plugin.Component()->getState(&stream);
  EXPECT_EQ(result, kResultOk);
  return stream.Bytes();
}

// The host's project file: bytes of its own, then the plug-in's state, then more of its own.
constexpr std::size_t kHostBytesBefore = 37;
std::vector<std::uint8_t> InHostFile(const std::vector<std::uint8_t>& state, std::size_t bytesAfter = 11)
{
  std::vector<std::uint8_t> file(kHostBytesBefore + state.size() + bytesAfter, 'T');
  std::fill_n(file.begin(), kHostBytesBefore, 'H');
  std::copy(state.begin(), state.end(), file.begin() + kHostBytesBefore);
  return file;
}

// The settings that the saved instance runs with, as host automation, and the host bypass on.
void SavedSettings(ParameterChanges& changes)
{
  changes.Add(kThresholdId, 0, 0.3);
  changes.Add(kRatioId, 0, 1.0);
  changes.Add(kReleaseId, 0, 0.75);
  changes.Add(kDryWetId, 0, 0.62);
  changes.Add(11, 0, 0.2); // input trim
  changes.Add(kBypassId, 0, 1.0);
}

void ExpectBypassedAudio(Vst3Plugin& plugin)
{
  const Channels input = Tone(48000.0, 0.05, 0.5);
  const Channels output = Render(plugin, input, {kMaxBlock});
  EXPECT_EQ(output, input) << "the host bypass passes the input through";
}
} // namespace

// The chunk and then the bypass value, from a running instance into a fresh one: the component reads
// them from a host stream that starts inside a larger file, the controller is told the same state, and
// both sides then hold every value and the bypass of the saved instance.
TEST(Vst3HostSession, HostStateCarriesTheValuesAndTheBypassToAFreshInstance)
{
  Vst3Plugin saved(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(saved.Start(48000.0, kMaxBlock, kSample64, 2)) << saved.Error();
  ParameterChanges changes;
  SavedSettings(changes);
  Render(saved, Tone(48000.0, 0.01, 0.5), {kMaxBlock}, &changes);
  const auto state = StateOf(saved, saved.Component());
  EXPECT_EQ(StateOf(saved, saved.Controller()), state) << "the controller gives the same bytes";
  ASSERT_GT(state.size(), 4u);
  const std::uint8_t bypassOn[4] = {1, 0, 0, 0};
  EXPECT_TRUE(std::equal(state.end() - 4, state.end(), bypassOn)) << "the chunk ends with the bypass value";

  Vst3Plugin restored(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(restored.Ready()) << restored.Error();
  ASSERT_NE(Values(restored), Values(saved));
  MemoryStream file(InHostFile(state), kHostBytesBefore);
  ASSERT_EQ(restored.Component()->setState(&file), kResultOk);
  EXPECT_EQ(file.Position(), kHostBytesBefore + state.size()) << "the stream stands just past the state";
  file.seek(kHostBytesBefore, IBStream::kIBSeekSet, nullptr);
  ASSERT_EQ(restored.Controller()->setComponentState(&file), kResultOk);

  const auto savedValues = Values(saved);
  const auto restoredValues = Values(restored);
  ASSERT_EQ(restoredValues.size(), savedValues.size());
  for (std::size_t i = 0; i < savedValues.size(); ++i)
  {
    EXPECT_EQ(restoredValues[i].first, savedValues[i].first);
    EXPECT_NEAR(restoredValues[i].second, savedValues[i].second, 1e-12)
        << "parameter " << savedValues[i].first;
  }
  EXPECT_EQ(restored.Controller()->getParamNormalized(kBypassId), 1.0);
  EXPECT_EQ(StateOf(restored, restored.Component()), state);
  ASSERT_TRUE(restored.Start(48000.0, kMaxBlock, kSample64, 2)) << restored.Error();
  ExpectBypassedAudio(restored);
}

// Streams that hold no state of this plug-in, or only part of one, are refused with an error; the
// instance keeps every value it had, processes on, and takes a good state afterwards.
TEST(Vst3HostSession, TruncatedAndForeignStatesAreRefusedAndTheInstanceCarriesOn)
{
  std::vector<std::uint8_t> good;
  {
    Vst3Plugin saved(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(saved.Start(48000.0, kMaxBlock, kSample64, 2)) << saved.Error();
    ParameterChanges changes;
    SavedSettings(changes);
    Render(saved, Tone(48000.0, 0.01, 0.5), {kMaxBlock}, &changes);
    good = StateOf(saved, saved.Component());
  }
  std::vector<std::uint8_t> foreign(300);
  std::mt19937 random(7);
  for (auto& byte : foreign)
    byte = static_cast<std::uint8_t>(random());
  const std::string text = "{\"someone else's\": [1, 2, 3]}";
  struct Case
  {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {good.begin(), good.begin() + 3}},
      {"half the chunk", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)}},
      {"the chunk without the bypass value", {good.begin(), good.end() - 4}},
      {"the bypass value cut short", {good.begin(), good.end() - 1}},
      {"random bytes", foreign},
      {"another plug-in's text", {text.begin(), text.end()}},
  };

  Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(plugin.Start(48000.0, kMaxBlock, kSample64, 2)) << plugin.Error();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto before = Values(plugin);
    // The host's own bytes before the plug-in's part, and nothing after it: a state that ends early
    // is told apart only where the stream ends.
    MemoryStream file(InHostFile(c.bytes, 0), kHostBytesBefore);
    MemoryStream exact(c.bytes);
    EXPECT_NE(plugin.Component()->setState(&exact), kResultOk);
    EXPECT_NE(plugin.Controller()->setComponentState(&file), kResultOk);
    EXPECT_EQ(Values(plugin), before) << "a refused state changes nothing";
    const Channels output = Render(plugin, Tone(48000.0, 0.02, 0.5), {kMaxBlock});
    EXPECT_TRUE(std::all_of(output[0].begin(), output[0].end(), [](double x) { return std::isfinite(x); }));
  }
  MemoryStream file(InHostFile(good), kHostBytesBefore);
  EXPECT_EQ(plugin.Component()->setState(&file), kResultOk);
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), 1.0);
  ExpectBypassedAudio(plugin);
}

namespace
{
// Loud noise then silence: enough to fill the compressors' envelopes, the analog stages' filters and
// hiss, the meter and the oversampler's filters with something a fresh instance has not heard.
Channels LoudNoise(double rate, double seconds)
{
  std::mt19937 random(23);
  std::normal_distribution<double> noise(0.0, 0.5);
  const auto frames = static_cast<std::size_t>(rate * seconds);
  Channels out(2, std::vector<double>(frames));
  for (std::size_t i = 0; i < frames; ++i)
  {
    out[0][i] = noise(random);
    out[1][i] = -0.5 * noise(random);
  }
  return out;
}

// The compressor settings of CompressorSettings with the analog stages and their hiss on.
void ColouringSettings(ParameterChanges& changes)
{
  CompressorSettings(changes);
  changes.Add(kAnalogId, 0, 1.0);
  changes.Add(kHissId, 0, 1.0);
}

struct Restart
{
  const char* what;
  void (*run)(Vst3Plugin&);
};

const Restart kRestarts[] = {
    {"processing switched off and on",
     [](Vst3Plugin& plugin)
     {
       plugin.Processor()->setProcessing(false);
       plugin.Processor()->setProcessing(true);
     }},
    {"deactivated and activated again with the same set-up",
     [](Vst3Plugin& plugin)
     {
       plugin.Stop();
       EXPECT_TRUE(plugin.Start(48000.0, kMaxBlock, kSample64, 2)) << plugin.Error();
     }},
    {"activated again without stopping processing",
     [](Vst3Plugin& plugin)
     {
       plugin.Component()->setActive(false);
       plugin.Component()->setActive(true);
     }},
};
} // namespace

// After a restart the instance plays exactly what a fresh instance plays on the same audio: nothing it
// heard before sounds on. The analog stages draw their component tolerances from the C runtime's random
// numbers, which the test seeds alike for both instances.
TEST(Vst3HostSession, ARestartOfProcessingSoundsLikeAFreshInstance)
{
  const Channels heardBefore = LoudNoise(48000.0, 0.3);
  const Channels after = Tone(48000.0, 0.2, 0.3);
  for (const Restart& restart : kRestarts)
  {
    SCOPED_TRACE(restart.what);
    std::srand(11);
    Vst3Plugin used(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(used.Start(48000.0, kMaxBlock, kSample64, 2)) << used.Error();
    ParameterChanges settings;
    ColouringSettings(settings);
    Render(used, heardBefore, {kMaxBlock}, &settings);
    restart.run(used);
    const Channels restarted = Render(used, after, {kMaxBlock});

    std::srand(11);
    Vst3Plugin fresh(TARVIK_VST3_BUNDLE_MAC_VST3);
    ASSERT_TRUE(fresh.Start(48000.0, kMaxBlock, kSample64, 2)) << fresh.Error();
    ParameterChanges sameSettings;
    ColouringSettings(sameSettings);
    EXPECT_EQ(restarted, Render(fresh, after, {kMaxBlock}, &sameSettings));
  }
}

// A rate the engine cannot run at every oversampling choice is refused at set-up, and the instance keeps
// the set-up it had and goes on processing with it.
TEST(Vst3HostSession, RatesTheEngineCannotRunAreRefusedAndTheSetUpStays)
{
  Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3);
  ASSERT_TRUE(plugin.Start(48000.0, kMaxBlock, kSample64, 2)) << plugin.Error();
  ParameterChanges settings;
  CompressorSettings(settings);
  settings.Add(18, 0, 1.0); // oversampling 8x, the largest multiple of the host rate
  const Channels input = Tone(48000.0, 0.3, 0.5);
  const Channels expected = Render(plugin, input, {kMaxBlock}, &settings);

  const double refused[] = {0.0,
                            0.5,
                            0.999,
                            -48000.0,
                            268435456.0,
                            1.08e9,
                            2147483648.0,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double rate : refused)
  {
    SCOPED_TRACE(rate);
    ProcessSetup setup{kRealtime, kSample64, kMaxBlock, rate};
    EXPECT_EQ(plugin.Processor()->setupProcessing(setup), kInvalidArgument);
  }
  // The same audio again, after a restart of processing: exactly what it gave at 48 kHz before.
  plugin.Processor()->setProcessing(false);
  plugin.Processor()->setProcessing(true);
  EXPECT_EQ(Render(plugin, input, {kMaxBlock}), expected);

  for (double rate : {1.0, 268435455.0})
  {
    SCOPED_TRACE(rate);
    ProcessSetup setup{kRealtime, kSample64, 64, rate};
    EXPECT_EQ(plugin.Processor()->setupProcessing(setup), kResultOk);
  }
}
