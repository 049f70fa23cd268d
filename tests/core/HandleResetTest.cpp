#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tarvik_test;

namespace
{

struct ResetCase
{
  double rate;
  double choice; // 0 "Auto", 1 "2x", 2 "4x", 3 "8x"
  int factor;
  int compressorRate;
  int engineRate;
};

TEST(HandleReset, FactorAndRatesFollowTheHostRateAndTheChoice)
{
  const ResetCase cases[] = {
      {44100, 0, 4, 176400, 44100},  {48000, 0, 4, 192000, 48000},  {96000, 0, 2, 192000, 96000},
      {32000, 0, 8, 256000, 32000},  {64000, 0, 4, 256000, 64000},  {38400, 0, 8, 307200, 38400},
      {38401, 0, 4, 153604, 38401},  {22050, 0, 8, 176400, 22050},  {44100, 1, 2, 88200, 44100},
      {44100, 2, 4, 176400, 44100},  {44100, 3, 8, 352800, 44100},  {96000, 3, 8, 768000, 96000},
      // Above 96 kHz "Auto" runs at 2x up to 192 kHz and at the host rate beyond; the compressors always
      // run at the rate they are set to.
      {176400, 0, 2, 352800, 176400}, {192000, 0, 2, 384000, 192000}, {384000, 0, 1, 384000, 384000},
      // A rate with a fraction counts as its whole part.
      {44100.7, 0, 4, 176400, 44100},
      // Below 1 Hz nothing divides by zero and nothing will process.
      {0.5, 0, 1, 0, 0}, {0.0, 0, 1, 0, 0},
  };
  for (const ResetCase& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, choice " << c.choice);
    Harness h(c.rate, 256);
    if (c.choice != 0)
    {
      h.Automate(kOversampling, c.choice);
      h.plugin->HandleReset();
    }
    const TarvikX8VBusCompressor& p = *h.plugin;
    EXPECT_FALSE(p.ResetRequested());
    EXPECT_EQ(p.OversamplingFactorInUse(), c.factor);
    EXPECT_EQ(p.Oversampler().Factor(), c.factor);
    EXPECT_GE(p.Oversampler().BlockCapacity(), 256);
    EXPECT_EQ(p.LastSampleRate(), c.engineRate);
    EXPECT_EQ(p.LastBlockSize(), 256);
    for (int ch = 0; ch < 2; ++ch)
    {
      EXPECT_EQ(p.Compressor(ch).MainFollower().sampleRate, c.compressorRate);
      if (c.engineRate > 0)
      {
        EXPECT_EQ(p.PreStage(ch).sampleRate, c.engineRate);
        EXPECT_EQ(p.PostStage(ch).sampleRate, c.engineRate);
      }
    }
    EXPECT_EQ(p.InputMeter().SampleRate(), c.engineRate);
  }
}

// Output of a signal rendered block by block, with the rate the host reports for each block.
std::vector<double> RenderAt(double rate, int blocks)
{
  std::srand(7); // the same analog component offsets for every instance
  Harness h(rate, 128);
  std::vector<double> all;
  for (int b = 0; b < blocks; ++b)
  {
    std::vector<double> l(128), r(128);
    for (int i = 0; i < 128; ++i)
      l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] = 0.5 * std::sin(0.05 * (b * 128 + i));
    h.Process(l, r);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

TEST(HandleReset, AHostRateWithAFractionDoesNotResetEveryBlock)
{
  // A reset in every block would clear the oversampler's filters: the output would differ.
  EXPECT_EQ(RenderAt(44100.5, 40), RenderAt(44100.0, 40));
}

TEST(HandleReset, NothingChangedMeansNothingIsReset)
{
  Harness h(48000, 128);
  std::vector<double> l(128, 0.9), r(128, 0.9);
  h.Process(l, r);
  const double learnedPeak = h.plugin->InputMeter().PeakLevel();
  ASSERT_GT(learnedPeak, -60.0);
  h.plugin->HandleReset(); // same rate, same block size, nothing requested
  EXPECT_EQ(h.plugin->InputMeter().PeakLevel(), learnedPeak);

  h.Prepare(48000, 256); // a new block size is a change
  EXPECT_EQ(h.plugin->InputMeter().PeakLevel(), -100.0);
  EXPECT_EQ(h.plugin->LastBlockSize(), 256);
}

TEST(HandleReset, ChangingTheOversamplingTakesEffectAtTheNextBlock)
{
  Harness h(44100, 64);
  std::vector<double> l(64, 0.1), r(64, 0.1);
  const int sequence[][2] = {{1, 2}, {2, 4}, {1, 2}, {0, 4}, {3, 8}};
  for (const auto& [choice, factor] : sequence)
  {
    h.Automate(kOversampling, choice);
    EXPECT_TRUE(h.plugin->ResetRequested());
    h.Process(l, r);
    EXPECT_FALSE(h.plugin->ResetRequested());
    EXPECT_EQ(h.plugin->Oversampler().Factor(), factor);
    EXPECT_EQ(h.plugin->Compressor(0).MainFollower().sampleRate, factor * 44100);
    EXPECT_EQ(h.plugin->Compressor(1).MainFollower().sampleRate, factor * 44100);
  }
}

TEST(HandleReset, OnlyTheHostCalledLogicGetsTheLongTail)
{
  for (const char* hostName : {"Logic Pro X", "Cubase"})
  {
    auto plugin = std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
    plugin->SetHost(hostName);
    plugin->SetSampleRate(48000);
    plugin->SetBlockSize(64);
    plugin->HandleReset();
    EXPECT_EQ(plugin->GetTailSize(), std::string(hostName) == "Cubase" ? 0 : 0xFFFFFF) << hostName;
  }
}

} // namespace
