/*
 * Runs a SharedAttackReleaseAnalyser next to a plain AttackReleaseAnalyser fed the same samples,
 * and compares their duration lists through ExpectMirrors. Reset requests and Replace calls on the
 * shared object are matched on the reference by setting resetRequested or building a fresh
 * analyser. A reset request takes effect on a Feed, which FeedNothing supplies with no samples.
 * The contended cases call the audio side from inside VisitDurations to show that the lists being
 * read stay put until a later feed catches the mirror up. The thread tests feed a sawtooth on one
 * thread while another thread reads, and check that every list and estimate stays within what the
 * sawtooth can produce.
 */
#include "engine/SharedAttackReleaseAnalyser.h"

#include "tests/support/BlockSplits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Sixteenths are exact in binary, so every sample and level comparison is exact.
constexpr double kUnit = 1.0 / 16.0;
// In units of kUnit these levels are 1 2 3 4 3 2, a period of six frames.
const std::vector<int> kSawtooth = {16, 32, 48, 64, 48, 32};

// phase carries the position across blocks: with phase 4, the signal starts at level 48.
std::vector<double> PeriodicSignal(const std::vector<int>& levels, std::size_t frames, std::size_t phase = 0)
{
  std::vector<double> signal(frames);
  for (std::size_t i = 0; i < frames; ++i)
  {
    signal[i] = levels[(phase + i) % levels.size()] * kUnit;
  }
  return signal;
}

// Levels in sixteenths at random: the crest factor turns often, so both lists fill and overflow.
std::vector<double> RandomSignal(std::mt19937& random, std::size_t frames)
{
  // There are 33 levels, including 0 and negative ones.
  std::uniform_int_distribution<int> level(-16, 16);
  std::vector<double> signal(frames);
  for (double& sample : signal)
  {
    sample = level(random) * kUnit;
  }
  return signal;
}

std::vector<double> ToVector(const BoundedFifo<double>& fifo)
{
  std::vector<double> out;
  fifo.CopyTo(out);
  return out;
}

void FeedMono(SharedAttackReleaseAnalyser& shared, const std::vector<double>& signal)
{
  const double* channels[] = {signal.data()};
  shared.Feed(channels, 1, static_cast<int>(signal.size()));
}

void FeedMono(AttackReleaseAnalyser& analyser, const std::vector<double>& signal)
{
  const double* channels[] = {signal.data()};
  analyser.Feed(channels, 1, static_cast<int>(signal.size()));
}

// Lets a mirror that could not be brought up to date during a read catch up, as the next block would.
void FeedNothing(SharedAttackReleaseAnalyser& shared)
{
  // With no channels and no frames, only the work a Feed does apart from analysing happens, such
  // as applying a pending reset.
  shared.Feed(nullptr, 0, 0);
}

void ExpectMirrors(SharedAttackReleaseAnalyser& shared, const AttackReleaseAnalyser& reference)
{
  std::vector<double> rise;
  std::vector<double> fall;
  shared.CopyDurations(rise, fall);
  // The check covers both the contents and the order of each list.
  EXPECT_EQ(rise, ToVector(reference.RiseDurations()));
  EXPECT_EQ(fall, ToVector(reference.FallDurations()));
}

TEST(SharedAttackReleaseAnalyser, ListsFollowTheAnalyserAfterEveryFeed)
{
  const int rate = 48000;
  const int window = 16;
  SharedAttackReleaseAnalyser shared(rate, window);
  AttackReleaseAnalyser reference(rate, window);
  std::mt19937 random(11);
  const std::vector<double> signal = RandomSignal(random, 4000);
  int block = 0;
  tarvik::test::ForEachRandomBlock(
      signal.size(), 11,
      [&](std::size_t start, std::size_t size)
      {
        // A reset is requested on blocks 20, 57, 94 and so on, before that block is fed.
        if (block++ % 37 == 20)
        {
          shared.RequestReset();
          reference.resetRequested = true;
        }
        const std::vector<double> part(signal.begin() + static_cast<std::ptrdiff_t>(start),
                                       signal.begin() + static_cast<std::ptrdiff_t>(start + size));
        FeedMono(shared, part);
        FeedMono(reference, part);
        ExpectMirrors(shared, reference);
      },
      tarvik::test::BlockRange{0, 40});
  // This confirms the random signal filled the rise list to its window of 16, so the full-list
  // path was covered.
  EXPECT_EQ(reference.RiseDurations().Size(), static_cast<std::size_t>(window));
}

TEST(SharedAttackReleaseAnalyser, ResetRequestWaitsForTheNextFeed)
{
  SharedAttackReleaseAnalyser shared(1000, 12);
  FeedMono(shared, PeriodicSignal(kSawtooth, 60));
  std::vector<double> rise;
  std::vector<double> fall;
  shared.CopyDurations(rise, fall);
  ASSERT_FALSE(rise.empty());

  shared.RequestReset();
  std::vector<double> riseAfterRequest;
  std::vector<double> fallAfterRequest;
  shared.CopyDurations(riseAfterRequest, fallAfterRequest);
  // A request on its own leaves the lists untouched until the next feed.
  EXPECT_EQ(riseAfterRequest, rise);

  FeedNothing(shared);
  shared.CopyDurations(rise, fall);
  EXPECT_TRUE(rise.empty());
  EXPECT_TRUE(fall.empty());
}

TEST(SharedAttackReleaseAnalyser, EstimatesAreTheRobustMeansOfTheLists)
{
  SharedAttackReleaseAnalyser shared(1000, 12);
  DurationEstimates estimates = shared.ReadEstimates();
  // With empty lists, both estimates are zero.
  EXPECT_EQ(estimates.riseSeconds, 0.0);
  EXPECT_EQ(estimates.fallSeconds, 0.0);

  // Sawtooth 1 2 3 4 3 2, two periods per window, 18 frames evaluated: rises of 4, 3 and 3 frames
  // (mean 10/3, deviation √2/3, all kept) and falls of 3 and 3 frames, at one frame per millisecond.
  FeedMono(shared, PeriodicSignal(kSawtooth, 12 + 18));
  estimates = shared.ReadEstimates();
  EXPECT_NEAR(estimates.riseSeconds, 10.0 / 3.0 / 1000.0, 1e-15);
  EXPECT_NEAR(estimates.fallSeconds, 3.0 / 1000.0, 1e-15);
}

struct ReplaceCase
{
  std::string name;
  int sampleRate;
  int window;
};

const std::vector<ReplaceCase> kReplaceCases = {
    {"SameSettings", 1000, 12},
    {"LongerWindow", 1000, 30},
    {"ShorterWindow", 1000, 6},
    {"OtherRate", 44100, 12},
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
  *out << c.name;
}

class Replace : public ::testing::TestWithParam<ReplaceCase>
{
};

TEST_P(Replace, StartsAgainLikeAFreshAnalyser)
{
  const ReplaceCase& c = GetParam();
  std::mt19937 random(3);
  SharedAttackReleaseAnalyser shared(1000, 12);
  // Room for 32 covers every window in kReplaceCases, the largest being 30.
  shared.Reserve(32);
  FeedMono(shared, RandomSignal(random, 500));
  // The request is still pending when Replace runs, yet the lists must be empty straight
  // afterwards, with no feed in between.
  shared.RequestReset();
  shared.Replace(c.sampleRate, c.window);

  std::vector<double> rise;
  std::vector<double> fall;
  shared.CopyDurations(rise, fall);
  EXPECT_TRUE(rise.empty());
  EXPECT_TRUE(fall.empty());

  // The expected lists come from a fresh object built with the target settings.
  SharedAttackReleaseAnalyser fresh(c.sampleRate, c.window);
  const std::vector<double> signal = RandomSignal(random, 400);
  FeedMono(shared, signal);
  FeedMono(fresh, signal);
  std::vector<double> freshRise;
  std::vector<double> freshFall;
  shared.CopyDurations(rise, fall);
  fresh.CopyDurations(freshRise, freshFall);
  EXPECT_EQ(rise, freshRise);
  EXPECT_EQ(fall, freshFall);
  // This keeps the equality checks above from passing on two empty lists.
  EXPECT_FALSE(rise.empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, Replace, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& param) { return param.param.name; });

// Replace never allocates: a window beyond the room reserved at set-up is cut to that room, and the
// analyser then runs as a fresh one of that window.
TEST(SharedAttackReleaseAnalyser, AWindowBeyondTheReservedRoomIsCutToIt)
{
  std::mt19937 random(5);
  SharedAttackReleaseAnalyser shared(1000, 12);
  shared.Reserve(20);
  // Asks for 50 with room for only 20, so the window becomes 20.
  shared.Replace(1000, 50);
  SharedAttackReleaseAnalyser fresh(1000, 20);
  const std::vector<double> signal = RandomSignal(random, 600);
  FeedMono(shared, signal);
  FeedMono(fresh, signal);
  std::vector<double> rise, fall, freshRise, freshFall;
  shared.CopyDurations(rise, fall);
  fresh.CopyDurations(freshRise, freshFall);
  // 600 random frames are enough to fill a window of 20.
  EXPECT_EQ(rise.size(), 20u);
  EXPECT_EQ(rise, freshRise);
  EXPECT_EQ(fall, freshFall);
}

// The audio side's calls below are made from inside a read, where the lock is held: exactly the
// situation in which the audio thread finds the lock taken.
struct ContendedCase
{
  std::string name;
  std::vector<int> windowsReplacedDuringTheRead; // empty: feeding only
  bool resetRequestedDuringTheRead;
};

// Windows of 40 and below are used because the shared analyser is built with a window of 40.
const std::vector<ContendedCase> kContendedCases = {
    {"FeedOnly", {}, false},
    {"ResetRequest", {}, true},
    {"ReplaceSameWindow", {16}, false},
    {"ReplaceLongerWindow", {40}, false},
    {"ReplaceShorterWindow", {8}, false},
    {"ReplaceTwiceOtherThenSame", {40, 40}, false},
    {"ReplaceTwiceOtherThenOther", {40, 24}, true},
    {"ReplaceBackToTheReadWindow", {40, 16}, false},
};

void PrintTo(const ContendedCase& c, std::ostream* out)
{
  *out << c.name;
}

class ContendedRead : public ::testing::TestWithParam<ContendedCase>
{
};

TEST_P(ContendedRead, LeavesTheReadListsAloneAndCatchesUpAfterwards)
{
  const ContendedCase& c = GetParam();
  const int rate = 1000;
  std::mt19937 random(17);
  SharedAttackReleaseAnalyser shared(rate, 40);
  // The read therefore starts on a window of 16 while the set-up window is 40.
  shared.Replace(rate, 16);
  AttackReleaseAnalyser firstReference(rate, 16);
  const std::vector<double> start = RandomSignal(random, 300);
  FeedMono(shared, start);
  FeedMono(firstReference, start);

  // firstReference keeps the state the read must see, while reference follows everything fed
  // during and after the read.
  AttackReleaseAnalyser reference = firstReference;
  shared.VisitDurations(
      [&](const BoundedFifo<double>& rise, const BoundedFifo<double>& fall)
      {
        const std::vector<double> riseSeen = ToVector(rise);
        const std::vector<double> fallSeen = ToVector(fall);
        EXPECT_EQ(riseSeen, ToVector(firstReference.RiseDurations()));
        for (const int window : c.windowsReplacedDuringTheRead)
        {
          shared.Replace(rate, window);
          // This mirrors Replace, which starts the analyser afresh at the new window.
          reference = AttackReleaseAnalyser(rate, window);
          const std::vector<double> signal = RandomSignal(random, 150);
          FeedMono(shared, signal);
          FeedMono(reference, signal);
        }
        if (c.resetRequestedDuringTheRead)
        {
          shared.RequestReset();
          reference.resetRequested = true;
        }
        // Five blocks of 70 frames go in while the read is still in progress.
        for (int block = 0; block < 5; ++block)
        {
          const std::vector<double> signal = RandomSignal(random, 70);
          FeedMono(shared, signal);
          FeedMono(reference, signal);
        }
        // Whatever the audio side did, the lists being read are the ones the read started with.
        EXPECT_EQ(ToVector(rise), riseSeen);
        EXPECT_EQ(ToVector(fall), fallSeen);
      });

  // Once the read has ended, an empty feed lets the mirror take on everything recorded during it.
  FeedNothing(shared);
  ExpectMirrors(shared, reference);

  // And the pair goes on in step, through another read that displaces nothing.
  const std::vector<double> signal = RandomSignal(random, 200);
  FeedMono(shared, signal);
  FeedMono(reference, signal);
  ExpectMirrors(shared, reference);
}

INSTANTIATE_TEST_SUITE_P(AudioSideCalls, ContendedRead, ::testing::ValuesIn(kContendedCases),
                         [](const auto& param) { return param.param.name; });

// Durations that a sawtooth 1 2 3 4 3 2 can produce, in whole frames: runs of three, a first rise of up
// to four frames (it starts from a crest factor of 0) and a first fall of one or two after a start in
// the falling half.
bool IsWholeFrames(double seconds, int sampleRate, int maxFrames)
{
  for (int frames = 1; frames <= maxFrames; ++frames)
  {
    // At rate 1000, 0.003 s matches frames = 3 within the tolerance.
    if (std::abs(seconds - static_cast<double>(frames) / sampleRate) <= 1e-12)
    {
      return true;
    }
  }
  return false;
}

struct SawtoothRun
{
  // Holds only the samples fed since the last Replace, so a fresh reference can replay them.
  std::vector<double> sinceLastReplace;
  int lastWindow = 0;
};

// Feeds the sawtooth in random blocks and replaces the analyser between segments; the windows are whole
// periods, and repeated ones reuse the mirror.
void RunAudioSide(SharedAttackReleaseAnalyser& shared, int rate, const std::vector<int>& windows,
                  SawtoothRun& run, std::atomic<bool>& done)
{
  constexpr std::size_t kSegmentFrames = 38400;
  std::size_t phase = 0;
  for (std::size_t segment = 0; segment < windows.size(); ++segment)
  {
    // The first segment keeps the window the analyser was built with.
    if (segment > 0)
    {
      shared.Replace(rate, windows[segment]);
    }
    run.sinceLastReplace.clear();
    run.lastWindow = windows[segment];
    tarvik::test::ForEachRandomBlock(
        kSegmentFrames, static_cast<std::uint32_t>(5 + segment),
        [&](std::size_t, std::size_t size)
        {
          // phase runs on across blocks and segments, so the sawtooth never restarts.
          const std::vector<double> signal = PeriodicSignal(kSawtooth, size, phase);
          phase += size;
          FeedMono(shared, signal);
          run.sinceLastReplace.insert(run.sinceLastReplace.end(), signal.begin(), signal.end());
        },
        tarvik::test::BlockRange{1, 256});
  }
  // Pairs with the acquire load in CheckReadsUntilDone.
  done.store(true, std::memory_order_release);
}

void CheckReadsUntilDone(SharedAttackReleaseAnalyser& shared, int rate, std::size_t maxWindow,
                         std::atomic<bool>& done, bool requestResets)
{
  std::vector<double> rise;
  std::vector<double> fall;
  int reads = 0;
  while (!done.load(std::memory_order_acquire))
  {
    shared.CopyDurations(rise, fall);
    // No list may grow beyond the 24 frames of room reserved by the callers.
    ASSERT_LE(rise.size(), maxWindow);
    ASSERT_LE(fall.size(), maxWindow);
    for (const double duration : rise)
    {
      // Rises last at most 4 frames and falls at most 3.
      ASSERT_TRUE(IsWholeFrames(duration, rate, 4)) << duration;
    }
    for (const double duration : fall)
    {
      ASSERT_TRUE(IsWholeFrames(duration, rate, 3)) << duration;
    }
    const DurationEstimates estimates = shared.ReadEstimates();
    ASSERT_GE(estimates.riseSeconds, 0.0);
    // Each estimate is an average of whole-frame durations, so it cannot exceed the longest of
    // them.
    ASSERT_LE(estimates.riseSeconds, 4.0 / rate + 1e-12);
    ASSERT_LE(estimates.fallSeconds, 3.0 / rate + 1e-12);
    // Every seventh read requests a reset from the reading thread.
    if (requestResets && ++reads % 7 == 0)
    {
      shared.RequestReset();
    }
  }
}

TEST(SharedAttackReleaseAnalyserThreads, ReadsDuringFeedsAndReplacementsSeeWholeLists)
{
  const int rate = 1000;
  // The largest window, 24, matches the Reserve below, and 12 is repeated back to back.
  const std::vector<int> windows = {12, 18, 12, 12, 24, 6};
  SharedAttackReleaseAnalyser shared(rate, windows[0]);
  shared.Reserve(24);
  SawtoothRun run;
  std::atomic<bool> done{false};
  std::thread audio([&] { RunAudioSide(shared, rate, windows, run, done); });
  CheckReadsUntilDone(shared, rate, 24, done, false);
  audio.join();

  // Nothing the audio side recorded was lost or reordered on its way past the reads.
  FeedNothing(shared);
  // Only the last segment's samples are replayed, at its window, because Replace starts the
  // analyser afresh.
  AttackReleaseAnalyser reference(rate, run.lastWindow);
  FeedMono(reference, run.sinceLastReplace);
  ExpectMirrors(shared, reference);
}

TEST(SharedAttackReleaseAnalyserThreads, ResetRequestsFromTheMainThreadKeepTheListsWhole)
{
  const int rate = 1000;
  const std::vector<int> windows = {12, 24, 12};
  SharedAttackReleaseAnalyser shared(rate, windows[0]);
  shared.Reserve(24);
  SawtoothRun run;
  std::atomic<bool> done{false};
  std::thread audio([&] { RunAudioSide(shared, rate, windows, run, done); });
  CheckReadsUntilDone(shared, rate, 24, done, true);
  audio.join();
}

} // namespace
