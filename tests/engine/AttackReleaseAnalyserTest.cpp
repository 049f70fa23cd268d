#include "engine/AttackReleaseAnalyser.h"

#include "tests/support/BlockSplits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Signals are built from levels in sixteenths: every square and every sum of squares over a window is
// then exact in double, so a window of whole periods of a periodic pattern has exactly the same RMS at
// every frame and the crest factor rises, falls or holds exactly when the level does.
constexpr double kUnit = 1.0 / 16.0;

std::vector<double> PeriodicSignal(const std::vector<int>& levels, std::size_t frames, std::size_t phase = 0)
{
  std::vector<double> signal(frames);
  for (std::size_t i = 0; i < frames; ++i)
  {
    signal[i] = levels[(phase + i) % levels.size()] * kUnit;
  }
  return signal;
}

std::vector<double> ToVector(const BoundedFifo<double>& fifo)
{
  std::vector<double> out;
  fifo.CopyTo(out);
  return out;
}

// Durations of whole frames, in seconds.
std::vector<double> FrameDurations(const std::vector<int>& frameCounts, int sampleRate)
{
  std::vector<double> seconds;
  for (const int count : frameCounts)
  {
    seconds.push_back(static_cast<double>(count) / sampleRate);
  }
  return seconds;
}

void ExpectDurations(const BoundedFifo<double>& actual, const std::vector<double>& expected)
{
  const std::vector<double> got = ToVector(actual);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
  {
    EXPECT_NEAR(got[i], expected[i], 1e-12 * expected[i]) << "entry " << i;
  }
}

void FeedMono(AttackReleaseAnalyser& analyser, const std::vector<double>& signal)
{
  const double* channels[] = {signal.data()};
  analyser.Feed(channels, 1, static_cast<int>(signal.size()));
}

// Feeds the channels in blocks whose sizes are drawn at random (seeded), down to blocks of no frames.
void FeedInRandomBlocks(AttackReleaseAnalyser& analyser, const std::vector<std::vector<double>>& channels,
                        unsigned seed)
{
  tarvik::test::ForEachRandomBlock(
      channels[0].size(), seed,
      [&](std::size_t start, std::size_t size)
      {
        std::vector<const double*> pointers;
        for (const auto& channel : channels)
        {
          pointers.push_back(channel.data() + start);
        }
        analyser.Feed(pointers.data(), static_cast<int>(pointers.size()), static_cast<int>(size));
      },
      tarvik::test::BlockRange{0, 9});
}

struct CrestCase
{
  std::string name;
  std::vector<int> levels; // one period, in sixteenths
  int periodsPerWindow;
  int evaluatedFrames;    // frames fed after the first window
  std::vector<int> rises; // expected rise durations, in frames
  std::vector<int> falls;
};

// The first evaluated frame is the one after the first whole window; it is compared with a crest factor
// of 0 and so always rises. With whole periods in the window it starts at phase 0 of the pattern.
const std::vector<CrestCase> kCrestCases = {
    // 1 2 3 4 (rising from 0 on the first frame), 3 2 1 falling, then 2 3 4 rising again.
    {"Sawtooth", {16, 32, 48, 64, 48, 32}, 2, 18, {4, 3, 3}, {3, 3}},
    {"SingleFrameRuns", {16, 32}, 3, 8, {2, 1, 1}, {1, 1, 1}},
    // Equal neighbours stop neither timer: 1 2 2 3 3 is one rise of three frames.
    {"HoldsInsideRuns", {16, 32, 32, 48, 48, 16}, 1, 14, {3, 2}, {1, 1}},
    {"LongFall", {64, 48, 32, 16}, 3, 6, {1, 1}, {3}},
    {"ConstantSignalNeverMoves", {40}, 5, 30, {}, {}},
};

void PrintTo(const CrestCase& c, std::ostream* out)
{
  *out << c.name;
}

class CrestDurations : public ::testing::TestWithParam<CrestCase>
{
};

TEST_P(CrestDurations, RecordsTheRunsOfTheCrestFactor)
{
  const CrestCase& c = GetParam();
  const int sampleRate = 1000;
  const int window = c.periodsPerWindow * static_cast<int>(c.levels.size());
  const auto frames = static_cast<std::size_t>(window + c.evaluatedFrames);
  const std::vector<double> signal = PeriodicSignal(c.levels, frames);
  const std::vector<double> rises = FrameDurations(c.rises, sampleRate);
  const std::vector<double> falls = FrameDurations(c.falls, sampleRate);

  {
    SCOPED_TRACE("mono, one block");
    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedMono(analyser, signal);
    ExpectDurations(analyser.RiseDurations(), rises);
    ExpectDurations(analyser.FallDurations(), falls);
  }
  for (unsigned seed = 1; seed <= 3; ++seed)
  {
    SCOPED_TRACE("mono, random blocks, seed " + std::to_string(seed));
    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedInRandomBlocks(analyser, {signal}, seed);
    ExpectDurations(analyser.RiseDurations(), rises);
    ExpectDurations(analyser.FallDurations(), falls);
  }
  {
    // Only the channel average counts: whatever is added to one channel and taken from the other
    // cancels.
    SCOPED_TRACE("stereo around the signal");
    std::vector<double> left(frames);
    std::vector<double> right(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
      const double offset = static_cast<double>(static_cast<int>(i * 7 % 11) - 5) * kUnit;
      left[i] = signal[i] + offset;
      right[i] = signal[i] - offset;
    }
    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedInRandomBlocks(analyser, {left, right}, 7);
    ExpectDurations(analyser.RiseDurations(), rises);
    ExpectDurations(analyser.FallDurations(), falls);
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, CrestDurations, ::testing::ValuesIn(kCrestCases),
                         [](const auto& param) { return param.param.name; });

TEST(AttackReleaseAnalyser, NothingIsEvaluatedInTheFirstWindow)
{
  // A pattern that rises and falls on every frame records nothing while the first window fills.
  const int window = 10;
  const std::vector<double> signal = PeriodicSignal({16, 64}, 50);
  AttackReleaseAnalyser analyser(48000, window);
  FeedMono(analyser, std::vector<double>(signal.begin(), signal.begin() + window));
  EXPECT_TRUE(analyser.RiseDurations().Empty());
  EXPECT_TRUE(analyser.FallDurations().Empty());

  // Frame window + 1 rises from 0 and frame window + 2 (a fall) records a rise of that one frame and the
  // one before; had an earlier frame been evaluated, the first rise would be a single frame.
  FeedMono(analyser, std::vector<double>(signal.begin() + window, signal.begin() + window + 3));
  ExpectDurations(analyser.RiseDurations(), FrameDurations({2}, 48000));
  EXPECT_TRUE(analyser.FallDurations().Empty());
}

TEST(AttackReleaseAnalyser, DurationListsKeepTheNewestWindowLengthOfEntries)
{
  // Sawtooth, one period per window: rises are recorded on evaluated frames 4, 10, 16, …, the first
  // one four frames long and the rest three; falls of three frames on frames 7, 13, 19, ….
  const std::vector<int> saw = {16, 32, 48, 64, 48, 32};
  const int window = 6;
  const int sampleRate = 1000;
  {
    SCOPED_TRACE("list just full: the first rise is still the oldest entry");
    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedMono(analyser, PeriodicSignal(saw, window + 35));
    ExpectDurations(analyser.RiseDurations(), FrameDurations({4, 3, 3, 3, 3, 3}, sampleRate));
  }
  for (const int evaluated : {41, 47, 600})
  {
    SCOPED_TRACE("evaluated frames " + std::to_string(evaluated));
    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedMono(analyser, PeriodicSignal(saw, static_cast<std::size_t>(window + evaluated)));
    ExpectDurations(analyser.RiseDurations(), FrameDurations({3, 3, 3, 3, 3, 3}, sampleRate));
    ExpectDurations(analyser.FallDurations(), FrameDurations({3, 3, 3, 3, 3, 3}, sampleRate));
  }
}

TEST(AttackReleaseAnalyser, UndefinedCrestFactorMovesNothingOnItsFrameOrTheNext)
{
  // Window 2, one frame per second. Frame 3 sees a silent window (crest 0/0); frame 4 (crest √2) is
  // compared with that and moves nothing; frame 5 (crest 1) falls, frame 6 (4/√8.5) rises and records
  // the fall, frame 7 (crest 0) falls and records the rise. Had frame 4 counted as a rise, two rises
  // would be recorded.
  AttackReleaseAnalyser analyser(1, 2);
  FeedMono(analyser, {0.0, 0.0, 0.0, 1.0, 1.0, 4.0, 0.0});
  ExpectDurations(analyser.RiseDurations(), {1.0});
  ExpectDurations(analyser.FallDurations(), {1.0});
}

TEST(AttackReleaseAnalyser, SilenceRecordsNothing)
{
  AttackReleaseAnalyser analyser(1000, 8);
  FeedMono(analyser, std::vector<double>(100, 0.0));
  EXPECT_TRUE(analyser.RiseDurations().Empty());
  EXPECT_TRUE(analyser.FallDurations().Empty());
}

struct ResetCase
{
  std::string name;
  int evaluatedBefore;
  std::vector<int> risesBefore;
  std::vector<int> fallsBefore;
  int evaluatedAfter; // frames fed after the new first window
  std::vector<int> risesAfter;
  std::vector<int> fallsAfter;
};

// Sawtooth 1 2 3 4 3 2 with two periods per window. After a reset request the window fills again with
// whole periods, so evaluation resumes at the phase where it stopped, compared with the crest factor of
// the last frame before the request and with the timers as they were.
const std::vector<ResetCase> kResetCases = {
    // Stopped after 2 and 3 of a rise: 4 continues it, so the rise is three frames long.
    {"DuringARise", 9, {4}, {3}, 2, {3}, {}},
    // Stopped after the first fall frame: 2 and 1 continue the fall, 2 ends it at three frames.
    {"DuringAFall", 11, {4, 3}, {3}, 3, {}, {3}},
};

void PrintTo(const ResetCase& c, std::ostream* out)
{
  *out << c.name;
}

class ResetRequest : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P(ResetRequest, EmptiesTheListsAndKeepsTheRunningState)
{
  const ResetCase& c = GetParam();
  const std::vector<int> saw = {16, 32, 48, 64, 48, 32};
  const int sampleRate = 1000;
  const int window = 12;
  const auto before = static_cast<std::size_t>(window + c.evaluatedBefore);
  const auto after = static_cast<std::size_t>(window + c.evaluatedAfter);
  const std::vector<double> signal = PeriodicSignal(saw, before + after);

  AttackReleaseAnalyser analyser(sampleRate, window);
  FeedMono(analyser,
           std::vector<double>(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(before)));
  ExpectDurations(analyser.RiseDurations(), FrameDurations(c.risesBefore, sampleRate));
  ExpectDurations(analyser.FallDurations(), FrameDurations(c.fallsBefore, sampleRate));

  analyser.resetRequested = true;
  // A block of no frames still carries out the request.
  analyser.Feed(nullptr, 0, 0);
  EXPECT_FALSE(analyser.resetRequested);
  EXPECT_TRUE(analyser.RiseDurations().Empty());
  EXPECT_TRUE(analyser.FallDurations().Empty());

  FeedMono(analyser, std::vector<double>(signal.begin() + static_cast<std::ptrdiff_t>(before), signal.end()));
  ExpectDurations(analyser.RiseDurations(), FrameDurations(c.risesAfter, sampleRate));
  ExpectDurations(analyser.FallDurations(), FrameDurations(c.fallsAfter, sampleRate));
}

INSTANTIATE_TEST_SUITE_P(Phases, ResetRequest, ::testing::ValuesIn(kResetCases),
                         [](const auto& param) { return param.param.name; });

TEST(AttackReleaseAnalyser, RecoversOnceANonFiniteSampleHasLeftTheWindow)
{
  const std::vector<int> saw = {16, 32, 48, 64, 48, 32};
  const int sampleRate = 1000;
  const int window = 12;
  const double third = 3.0 / sampleRate;
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e200})
  {
    SCOPED_TRACE("bad sample " + std::to_string(bad));
    // Five rises and four falls are recorded before the bad frame; after it has left the window about
    // ten of each follow, which fills both lists.
    std::vector<double> signal = PeriodicSignal(saw, static_cast<std::size_t>(window + 30 + window + 60));
    signal[static_cast<std::size_t>(window + 30)] = bad;

    AttackReleaseAnalyser analyser(sampleRate, window);
    FeedMono(analyser, signal);
    const std::vector<double> rises = ToVector(analyser.RiseDurations());
    const std::vector<double> falls = ToVector(analyser.FallDurations());
    ASSERT_EQ(rises.size(), static_cast<std::size_t>(window));
    ASSERT_EQ(falls.size(), static_cast<std::size_t>(window));
    for (std::size_t back = 1; back <= 3; ++back)
    {
      EXPECT_NEAR(rises[rises.size() - back], third, 1e-12);
      EXPECT_NEAR(falls[falls.size() - back], third, 1e-12);
    }
  }
}

TEST(AttackReleaseAnalyser, DegenerateSettingsAndBlocksStayContained)
{
  struct Case
  {
    int sampleRate;
    int window;
    int expectedWindow;
    bool records;
  };
  const std::vector<int> saw = {16, 32, 48, 64, 48, 32};
  for (const Case& c : std::vector<Case>{
           {1000, 0, 1, false},
           {1000, -40, 1, false},
           {0, 6, 6, false},
           {-48000, 6, 6, false},
           {1000, 6, 6, true},
           {1000, std::numeric_limits<int>::max(), AttackReleaseAnalyser::kMaxWindowLength, false}})
  {
    SCOPED_TRACE("rate " + std::to_string(c.sampleRate) + ", window " + std::to_string(c.window));
    AttackReleaseAnalyser analyser(c.sampleRate, c.window);
    EXPECT_EQ(analyser.WindowLength(), c.expectedWindow);
    FeedMono(analyser, PeriodicSignal(saw, 60));
    EXPECT_EQ(!analyser.RiseDurations().Empty(), c.records);
    EXPECT_EQ(!analyser.FallDurations().Empty(), c.records);
    for (const double duration : ToVector(analyser.RiseDurations()))
    {
      EXPECT_TRUE(std::isfinite(duration));
    }
  }

  // Blocks without channels, with missing channel buffers or with a negative frame count change nothing.
  AttackReleaseAnalyser analyser(1000, 6);
  const std::vector<double> signal = PeriodicSignal(saw, 60);
  FeedMono(analyser, signal);
  const std::vector<double> rises = ToVector(analyser.RiseDurations());
  const double* missing[] = {signal.data(), nullptr};
  analyser.Feed(nullptr, 2, 10);
  analyser.Feed(missing, 2, 10);
  analyser.Feed(missing, 0, 10);
  analyser.Feed(missing, 1, -5);
  EXPECT_EQ(ToVector(analyser.RiseDurations()), rises);
}

struct EstimateCase
{
  std::string name;
  std::vector<double> durations;
  double expected;
};

std::vector<double> Repeated(std::size_t count, double value)
{
  return std::vector<double>(count, value);
}

const std::vector<EstimateCase> kEstimateCases = {
    {"Empty", {}, 0.0},
    {"OneEntry", {0.25}, 0.25},
    // m = 3.25, s ≈ 3.9: 10 lies within 2s and is kept.
    {"OutlierWithinTwoDeviationsIsKept", {1, 1, 1, 10}, 3.25},
    {"OutlierBeyondTwoDeviationsIsDropped", {1, 1, 1, 1, 1, 1, 1, 1, 1, 30}, 1.0},
    // m = 1, s = 2 exactly: |5 − 1| = 2s is kept.
    {"DistanceOfExactlyTwoDeviationsIsKept", {0, 0, 0, 0, 5}, 1.0},
    // m = 1, s = √5: |6 − 1| > 2s, and the mean of the five zeros is 0.
    {"OnlyTheDroppedEntryWasNonZero", {0, 0, 0, 0, 0, 6}, 0.0},
    {"TwoEntriesOneDeviationApart", {2, 4}, 3.0},
    // Equal entries: the variance rounds below zero.
    {"SevenFramesAt48k", Repeated(7, 1.0 / 48000), 1.0 / 48000},
    {"TwentyFiveFramesAt44k1", Repeated(25, 1.0 / 44100), 1.0 / 44100},
    {"ThreeTenths", Repeated(3, 0.1), 0.1},
    // Equal entries: the variance is exactly 0 while the mean has rounded off the entries.
    {"FiveTimesSevenMilliseconds", Repeated(5, 0.007), 0.007},
    {"TenThirds", Repeated(10, 1.0 / 3), 1.0 / 3},
    {"TwentyFiveTenths", Repeated(25, 0.1), 0.1},
};

void PrintTo(const EstimateCase& c, std::ostream* out)
{
  *out << c.name;
}

class EstimateDuration : public ::testing::TestWithParam<EstimateCase>
{
};

TEST_P(EstimateDuration, GivesTheRobustMean)
{
  const EstimateCase& c = GetParam();
  EXPECT_NEAR(AttackReleaseAnalyser::EstimateDuration(c.durations), c.expected, 1e-12 * std::abs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Lists, EstimateDuration, ::testing::ValuesIn(kEstimateCases),
                         [](const auto& param) { return param.param.name; });

TEST(EstimateDurationOfEqualEntries, GivesThatDurationForEveryLengthAndValue)
{
  // Durations as the analyser builds them: whole frames, one frame period added at a time.
  std::vector<double> values = {0.1, 1.0 / 3, 0.007, 1e-5, 2.5e-4};
  for (const int rate : {44100, 48000, 88200, 96000, 192000})
  {
    for (int frames = 1; frames <= 5; ++frames)
    {
      double duration = 0.0;
      for (int i = 0; i < frames; ++i)
      {
        duration += 1.0 / rate;
      }
      values.push_back(duration);
    }
  }
  for (const double value : values)
  {
    for (std::size_t count = 1; count <= 1000; ++count)
    {
      const double estimate = AttackReleaseAnalyser::EstimateDuration(Repeated(count, value));
      ASSERT_NEAR(estimate, value, 1e-12 * value) << count << " × " << value;
    }
  }
}

} // namespace
