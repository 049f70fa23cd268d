/*
 * Drives whole blocks through ProcessBuffers and checks both the samples that come out and the
 * edits the host is told. It covers transport stops switching the automatic modes off, bypass,
 * compressor-out and fully dry paths, mono input, a never-reset object, block splitting,
 * non-finite and huge samples, the automatic gain and gain-reduction controls, and the caller's
 * floating-point control word. Harness and Twins build instances, and Only filters the host's
 * edits. Paired renders built after equal srand seeds can be compared sample for sample.
 */
#include "PluginHarness.h"
#include "engine/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace tarvik_test;

namespace
{

using Edits = std::vector<std::pair<int, double>>;

// Keeps the edits whose parameter is in indices, in the order they were told. An index listed
// twice would keep each matching edit twice.
Edits Only(const Edits& edits, std::initializer_list<int> indices)
{
  Edits kept;
  for (const auto& e : edits)
    for (int idx : indices)
      if (e.first == idx)
        kept.push_back(e);
  return kept;
}

// Two plug-ins with the same analog component offsets, prepared alike.
struct Twins
{
  // The comma operator reseeds rand with 11 just before each Harness is built, so both instances
  // draw the same component offsets. a is built first because it is declared first.
  Twins(double rate, int block)
      : a((std::srand(11), Harness(rate, block))), b((std::srand(11), Harness(rate, block)))
  {
  }
  void Automate(int idx, double plain)
  {
    a.Automate(idx, plain);
    b.Automate(idx, plain);
  }
  Harness a;
  Harness b;
};

TEST(ProcessBlock, TransportStopSwitchesTheAutomaticModesOffOnceInOrder)
{
  Harness h(48000, 64);
  for (int idx : {kAutoGain, kAutoAttRel, kAutoGR})
    h.Automate(idx, 1);
  std::vector<double> l(64, 0.1), r(64, 0.1);
  h.Process(l, r); // running
  h.plugin->SetTransportIsRunning(false);
  h.Process(l, r);
  // A second stopped block must tell the host nothing more; any repeated edit would show up in the
  // Only list below.
  h.Process(l, r); // still stopped: nothing more
  for (int idx : {kAutoGain, kAutoAttRel, kAutoGR})
    EXPECT_EQ(Value(*h.plugin, idx), 0.0);
  // Each mode is told once, with normalized 0, in the order AutoGain, AutoAttRel, AutoGR.
  EXPECT_EQ(Only(h.Told(), {kAutoGain, kAutoAttRel, kAutoGR}),
            (Edits{{kAutoGain, 0.0}, {kAutoAttRel, 0.0}, {kAutoGR, 0.0}}));
  EXPECT_TRUE(h.plugin->TakeUiRefreshPending());
}

TEST(ProcessBlock, AHostThatNeverRunsItsTransportKeepsTheAutomaticModes)
{
  Harness h(48000, 64);
  h.plugin->SetTransportIsRunning(false);
  h.Automate(kAutoGR, 1);
  std::vector<double> l(64, 0.1), r(64, 0.1);
  for (int i = 0; i < 3; ++i)
    h.Process(l, r);
  // With the transport never running, no stop is ever seen, so AutoGR stays on and the host hears
  // nothing about it.
  EXPECT_EQ(Value(*h.plugin, kAutoGR), 1.0);
  EXPECT_TRUE(Only(h.Told(), {kAutoGR}).empty());
}

TEST(ProcessBlock, BypassCopiesTheInputsButStillResetsAndWatchesTheTransport)
{
  Harness h(48000, 64);
  h.Automate(kBypass, 1);
  h.Automate(kAutoGain, 1);
  h.Automate(kOversampling, 3);
  std::vector<double> in0(64), in1(64), out0(64, 9.0), out1(64, 9.0);
  for (int i = 0; i < 64; ++i)
  {
    in0[static_cast<std::size_t>(i)] = 0.01 * i;
    in1[static_cast<std::size_t>(i)] = -0.02 * i;
  }
  double* ins[2] = {in0.data(), in1.data()};
  double* outs[2] = {out0.data(), out1.data()};
  h.plugin->ProcessBuffers(ins, outs, 64);
  EXPECT_EQ(out0, in0);
  EXPECT_EQ(out1, in1);
  // Oversampling index 3 gives a factor of 8 even under bypass, so the reset still ran.
  EXPECT_EQ(h.plugin->Oversampler().Factor(), 8);
  h.plugin->SetTransportIsRunning(false);
  h.plugin->ProcessBuffers(ins, outs, 64);
  EXPECT_EQ(Value(*h.plugin, kAutoGain), 0.0);
  // The input trim stays at 0 because automatic gain never got a block to learn from.
  EXPECT_EQ(Value(*h.plugin, kInputTrim), 0.0); // the chain never ran
}

TEST(ProcessBlock, CompressorOutRunsNoCompressorAndNoMakeupButKeepsTheStagesAndTheMix)
{
  Twins t(48000, 256);
  t.Automate(kThreshold, -40);
  t.Automate(kCompIn, 0);
  t.Automate(kAutoGR, 1);
  t.Automate(kDryWet, 50);
  // Only instance a gets 12 dB of makeup; the identical outputs below show it goes unheard while
  // the compressor is out.
  t.a.Automate(kMakeup, 12);
  auto l = Sine(0.5, 440, 48000, 4096), r = l;
  auto l2 = l, r2 = r;
  t.a.Render(l, r, 256);
  t.b.Render(l2, r2, 256);
  EXPECT_EQ(l, l2); // the makeup is not heard
  EXPECT_EQ(t.a.plugin->Compressor(0).CurrentGain(), 1.0);
  // AutoGR is on, yet the threshold stays at -40.
  EXPECT_EQ(Value(*t.a.plugin, kThreshold), -40.0); // automatic gain-reduction control idle
  // The makeup stays set, to be heard once the compressor is in again; meanwhile the stages run at unity.
  EXPECT_DOUBLE_EQ(t.a.plugin->EngineSettings().makeupGain, Decibels::lin(12));
  EXPECT_EQ(t.a.plugin->PostStage(0).stageGain.load(), 1.0);
  // Frames 2048 to 4096 skip the start. A 0.5 sine has an RMS of about 0.354, so a reading above
  // 0.3 shows the signal passes at close to its level.
  EXPECT_GT(Rms(l, 2048, 4096), 0.3); // the stages and the mix still pass the signal
}

TEST(ProcessBlock, DryWetZeroGivesTheDrySignalThroughTheOversampler)
{
  // Fully dry with the compressor working hard sounds exactly like the compressor out.
  Twins t(44100, 128);
  t.Automate(kThreshold, -45);
  t.a.Automate(kDryWet, 0);
  t.b.Automate(kCompIn, 0);
  auto l = Sine(0.7, 1000, 44100, 3000), r = Sine(0.3, 300, 44100, 3000);
  auto l2 = l, r2 = r;
  t.a.Render(l, r, 128);
  t.b.Render(l2, r2, 128);
  // A minimum gain under 0.5 shows a's compressor cut by more than 6 dB, so the equality below is
  // not reached trivially.
  EXPECT_LT(t.a.plugin->Compressor(0).MinGain(), 0.5);
  EXPECT_EQ(l, l2);
  EXPECT_EQ(r, r2);
}

TEST(ProcessBlock, MonoInputRunsOneChannelAndCopiesItIntoTheSecondWorkingBuffer)
{
  Harness h(48000, 128, 1);
  auto in0 = Sine(0.5, 500, 48000, 128);
  std::vector<double> in1(128, 0.25), out0(128, 7.0), out1(128, 7.0);
  double* ins[2] = {in0.data(), in1.data()};
  double* outs[2] = {out0.data(), out1.data()};
  h.plugin->ProcessBuffers(ins, outs, 128);
  EXPECT_EQ(in1, in0);                            // channel 1's working buffer holds channel 0
  EXPECT_EQ(out0, in0);                           // channel 0 reaches its output
  EXPECT_EQ(out1, std::vector<double>(128, 7.0)); // only the connected outputs are written
  // Compressor 1's follower stays at 0, so the second channel was not processed.
  EXPECT_EQ(h.plugin->Compressor(1).MainFollower().state, 0.0);
}

TEST(ProcessBlock, OutputsAreSilentWithoutInputAndCarryTheInputBeforeTheFirstReset)
{
  auto plugin = std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
  std::vector<double> in0(32, 0.5), in1(32, -0.5), out0(32, 3.0), out1(32, 3.0);
  double* ins[2] = {in0.data(), in1.data()};
  double* outs[2] = {out0.data(), out1.data()};

  plugin->SetConnectedInputCount(2);
  // No reset has happened yet, so each output must carry its input unchanged.
  plugin->ProcessBuffers(ins, outs, 32); // never reset
  EXPECT_EQ(out0, in0);
  EXPECT_EQ(out1, in1);

  plugin->SetConnectedInputCount(0);
  // With no connected inputs, the outputs are zeroed and the input buffers keep their values.
  plugin->ProcessBuffers(ins, outs, 32);
  EXPECT_EQ(out0, std::vector<double>(32, 0.0));
  EXPECT_EQ(out1, std::vector<double>(32, 0.0));
  EXPECT_EQ(in0, std::vector<double>(32, 0.5));
}

// Host blocks of the given sizes, with the host announcing `announced`.
std::vector<double> RenderInBlocks(const std::vector<int>& sizes, int announced,
                                   const std::vector<double>& signal)
{
  // Seeding with 5 before every Harness gives each render the same component offsets, so outputs
  // can differ only by the block split. The sizes must sum to no more than signal.size(), since
  // each block reads and writes from at onward.
  std::srand(5);
  Harness h(48000, announced);
  h.Automate(kThreshold, -30);
  h.Automate(kRatio, 2);
  h.Automate(kMakeup, 6);
  h.Automate(kDryWet, 70);
  std::vector<double> l = signal, r = signal, out0(signal.size()), out1(signal.size());
  std::size_t at = 0;
  for (int n : sizes)
  {
    double* ins[2] = {l.data() + at, r.data() + at};
    double* outs[2] = {out0.data() + at, out1.data() + at};
    h.plugin->ProcessBuffers(ins, outs, n);
    at += static_cast<std::size_t>(n);
  }
  // Only the left output is returned; both channels carry the same signal.
  return out0;
}

TEST(ProcessBlock, AnySplitOfTheSignalGivesTheSameSamplesLongerBlocksThanAnnouncedIncluded)
{
  const std::size_t total = 9000;
  auto signal = Sine(0.8, 220, 48000, total);
  // 9000 / 250 gives 36 blocks of the announced size, which serve as the reference.
  std::vector<int> announcedSize(total / 250, 250);
  const auto reference = RenderInBlocks(announcedSize, 250, signal);

  std::mt19937 rng(3);
  std::vector<int> random;
  for (std::size_t sum = 0; sum < total;)
  {
    // Each size is drawn from 1 to 250 and cut to what remains, so the sizes sum to exactly 9000.
    const int n =
        std::min<int>(static_cast<int>(total - sum), std::uniform_int_distribution<int>(1, 250)(rng));
    random.push_back(n);
    sum += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(RenderInBlocks(random, 250, signal), reference);

  // Blocks of 1000 and 3000 frames against an announced 250: processed as blocks of 250.
  EXPECT_EQ(RenderInBlocks({1000, 3000, 5000}, 250, signal), reference);
}

struct BadSample
{
  double bad;
  double twin; // what the other instance gets there instead
  bool exact;  // the outputs agree sample for sample
};

TEST(ProcessBlock, OneBadSamplePoisonsNothing)
{
  const double inf = std::numeric_limits<double>::infinity();
  // NaN and the infinities are paired with 0 in the twin and are compared only by level after
  // recovery. The two huge finite values are paired with ±1000 and must give identical samples.
  const BadSample cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
      {inf, 0.0, false},
      {-inf, 0.0, false},
      {1e300, 1000.0, true},
      {-1.797e308, -1000.0, true},
  };
  const int rate = 48000;
  for (const BadSample& c : cases)
  {
    SCOPED_TRACE(c.bad);
    Twins t(rate, 512);
    for (Harness* h : {&t.a, &t.b})
    {
      h->Automate(kThreshold, -20);
      h->Automate(kAutoGain, 1);
      h->Automate(kAutoGR, 1);
      h->Automate(kAutoAttRel, 1);
      h->Automate(kRelease, 4);
    }
    // Frame 24017 lies half a second in, inside a 512-frame block that runs from 23552 to 24063.
    const std::size_t at = 24000 + 17;
    auto l = Sine(0.3, 700, rate, 3 * 48000), r = l;
    auto l2 = l, r2 = r;
    l[at] = c.bad;
    l2[at] = c.twin;
    t.a.Render(l, r, 512);
    t.b.Render(l2, r2, 512);
    for (std::size_t i = 0; i < l.size(); ++i)
      ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "sample " << i;
    if (c.exact)
    {
      EXPECT_EQ(l, l2);
      continue;
    }
    // From 100 ms after the bad sample on, every 10 ms window is within 0.5 dB of the twin's.
    for (std::size_t from = at + rate / 10; from + 480 <= l.size(); from += 480)
      ASSERT_NEAR(Db(Rms(l, from, from + 480) / Rms(l2, from, from + 480)), 0.0, 0.5) << "at " << from;
  }
}

TEST(ProcessBlock, AutomaticGainSettlesOnTheMetersTargetAndTheHostFollowsTheTrim)
{
  const int rate = 48000;
  for (int target : {0, 3})
  {
    SCOPED_TRACE(target);
    Harness h(rate, 480);
    h.Automate(kAutoGainTarget, target);
    h.Automate(kAutoGain, 1);
    const double amplitude = Decibels::lin(-30); // -30 dBFS
    // Eight seconds of a -30 dBFS tone, processed as 800 blocks of 480 frames (10 ms each).
    auto l = Sine(amplitude, 1000, rate, 8 * static_cast<std::size_t>(rate)), r = l;
    for (std::size_t at = 0; at < l.size(); at += 480)
    {
      double* channels[2] = {l.data() + at, r.data() + at};
      h.plugin->ProcessBuffers(channels, channels, 480);
      // Every 100 blocks, one second of audio, the main thread drains the queued edits.
      if (at % (480 * 100) == 0)
        h.Told(); // the main thread drains now and then
    }
    const double trimDb = Value(*h.plugin, kInputTrim);

    // The meter's own reading of the input raised by the trim.
    AutoGainVU meter;
    // A separate meter with an 18 dB level offset and two channels reads one second of the tone
    // raised by the final trim; its reading must lie within 1 dB of the target.
    meter.levelOffsetDb = 18.0;
    meter.Prepare(rate);
    meter.numChannels = 2;
    auto trimmed = Sine(amplitude * Decibels::lin(trimDb), 1000, rate, static_cast<std::size_t>(rate));
    auto trimmed1 = trimmed;
    double* channels[2] = {trimmed.data(), trimmed1.data()};
    for (std::size_t i = 0; i < trimmed.size(); i += 480)
      meter.Process(channels, 480), channels[0] += 480, channels[1] += 480;
    EXPECT_NEAR(meter.GetLevel(), target, 1.0);

    // At most one trim edit per block, each a new value (the host records every edit it hears), moving
    // towards the final trim.
    const auto trims = Only(h.Told(), {kInputTrim});
    // At most one trim edit per block, so no more than 800 over the 8 seconds.
    ASSERT_LE(trims.size(), l.size() / 480);
    ASSERT_GT(trims.size(), 100u);
    for (std::size_t i = 1; i < trims.size(); ++i)
      ASSERT_NE(trims[i].second, trims[i - 1].second) << i;
    // The trim is expected to rise from the 10th edit to the 100th.
    EXPECT_LT(trims[10].second, trims[100].second);
    // The last edit the host heard must be the final trim, in normalized form, to within 1e-12.
    EXPECT_NEAR(trims.back().second, Normalised(*h.plugin, kInputTrim, trimDb), 1e-12);
  }
}

// The gain-reduction control against its rule, block by block: g, the smallest gain since the last
// restart in whole dB, against the target t.
TEST(ProcessBlock, AutomaticGainReductionControlStepsTheThresholdByItsRule)
{
  for (double target : {-3.0, -4.5, -8.0})
  {
    SCOPED_TRACE(target);
    Harness h(48000, 256);
    h.Automate(kThreshold, -20);
    h.Automate(kRatio, 1);
    h.Automate(kTargetGR, target);
    h.Automate(kAutoGR, 1);
    const auto signal = Sine(0.5, 300, 48000, 256 * 400);
    int lowered = 0, raised = 0, held = 0;
    for (std::size_t b = 0; b < 400; ++b)
    {
      std::vector<double> l(signal.begin() + static_cast<long>(b * 256),
                            signal.begin() + static_cast<long>((b + 1) * 256));
      std::vector<double> r = l;
      // The held minimum and the normalized threshold are read before the block, so the block's
      // step can be checked against them.
      const double heldBefore = h.plugin->HeldMinGain();
      const double nBefore = iplug::NormalizedValue(*h.plugin->ParamAt(kThreshold));
      h.Process(l, r);
      // Blocks at or below the meter's -60 dB gate are skipped and not checked.
      if (h.plugin->InputMeter().GetLevel() <= -60.0)
        continue;
      // Worked example: a minimum gain of 0.8 is -1.94 dB, so g is -2. Against a target of -3, g
      // is above the target, so the normalized threshold is multiplied by 0.99 (0.5 becomes 0.495)
      // and the held minimum restarts at 0.99.
      const double g = std::round(Db(std::min(heldBefore, h.plugin->BlockMinGain())));
      const double nAfter = iplug::NormalizedValue(*h.plugin->ParamAt(kThreshold));
      if (g > target)
      {
        ++lowered;
        ASSERT_NEAR(nAfter, nBefore * 0.99, 1e-12);
        ASSERT_DOUBLE_EQ(h.plugin->HeldMinGain(), 0.99);
      }
      else if (g < target)
      {
        ++raised;
        ASSERT_NEAR(nAfter, nBefore * 1.01, 1e-12);
        // A raising step multiplies the normalized threshold by 1.01 and restarts the held minimum
        // at 1.01.
        ASSERT_DOUBLE_EQ(h.plugin->HeldMinGain(), 1.01);
      }
      else
      {
        ++held;
        ASSERT_EQ(nAfter, nBefore);
      }
    }
    EXPECT_GT(lowered + raised, 0);
    if (target == -4.5)
    {
      EXPECT_EQ(held, 0); // whole dB never equal a half-dB target
    }
  }
}

TEST(ProcessBlock, AutomaticGainReductionControlLeavesTheBottomOfTheThresholdRange)
{
  Harness h(48000, 256);
  h.Automate(kThreshold, -50);
  h.Automate(kTargetGR, -1);
  h.Automate(kAutoGR, 1);
  auto l = Sine(0.5, 300, 48000, 256 * 20), r = l;
  h.Render(l, r, 256);
  // After 20 blocks starting from -50 with a -1 dB target, the threshold must have risen above
  // -49.9.
  EXPECT_GT(Value(*h.plugin, kThreshold), -49.9);
}

TEST(ProcessBlock, AutomaticGainReductionControlIsIdleAtTheMetersGate)
{
  Harness h(48000, 256);
  h.Automate(kThreshold, -50);
  h.Automate(kAutoGR, 1);
  std::vector<double> l(256 * 20, 1e-6), r = l; // far below -60 dB on the meter
  h.Render(l, r, 256);
  EXPECT_LE(h.plugin->InputMeter().GetLevel(), -60.0);
  // The threshold stays exactly at -50, because gated blocks make no step.
  EXPECT_EQ(Value(*h.plugin, kThreshold), -50.0);
}

#if defined(__x86_64__)
TEST(ProcessBlock, RestoresTheCallersFloatingPointControlWord)
{
  Harness h(48000, 64);
  // 1e-310 is a subnormal double on the left, so the block works on a value that the control bits
  // affect.
  std::vector<double> l(64, 1e-310), r(64, 0.5);
  const unsigned callers = _mm_getcsr();
  // Each pass runs with the caller's word, once with the bits in 0x8040 cleared and once with them
  // set; after the block the word must be back, the flag bits aside.
  for (unsigned control : {callers & ~0x8040u, callers | 0x8040u})
  {
    _mm_setcsr(control);
    h.Process(l, r);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, control & ~0x3Fu); // the flag bits aside
  }
  // Puts the caller's word back for the tests that follow.
  _mm_setcsr(callers);
}
#endif

} // namespace
