// Feeding the analyser allocates and frees nothing once it is built. This executable links the shared
// allocation counter, which replaces the global allocation functions.
#include "engine/AttackReleaseAnalyser.h"
#include "engine/SharedAttackReleaseAnalyser.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr int kRate = 48000;
constexpr int kWindow = 64;

// Every signal is built before counting starts; random levels make the crest factor turn often, so
// that both duration lists reach their bound and keep dropping entries.
std::vector<double> RandomSignal(unsigned seed, std::size_t frames)
{
  return tarvik::test::UniformNoise(frames, seed);
}

template <typename Analyser>
void FeedInBlocks(Analyser& analyser, const std::vector<double>& left, const std::vector<double>& right,
                  int blockSize)
{
  for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t>(blockSize))
  {
    const double* channels[] = {left.data() + start, right.data() + start};
    analyser.Feed(channels, 2, static_cast<int>(std::min<std::size_t>(blockSize, left.size() - start)));
  }
}

TEST(AttackReleaseAnalyserAllocation, FeedingNeverAllocatesOrFrees)
{
  const std::vector<double> left = RandomSignal(1, 20 * kWindow);
  const std::vector<double> right = RandomSignal(2, 20 * kWindow);
  AttackReleaseAnalyser analyser(kRate, kWindow);

  const tarvik::test::AllocationCount count;
  FeedInBlocks(analyser, left, right, 37);
  analyser.resetRequested = true;
  FeedInBlocks(analyser, left, right, 64);

  EXPECT_EQ(count.Events(), 0);
  EXPECT_EQ(analyser.RiseDurations().Size(), static_cast<std::size_t>(kWindow));
  EXPECT_EQ(analyser.FallDurations().Size(), static_cast<std::size_t>(kWindow));
}

TEST(SharedAttackReleaseAnalyserAllocation, FeedingNeverAllocatesOrFreesAlsoWhileTheListsAreRead)
{
  const std::vector<double> left = RandomSignal(3, 20 * kWindow);
  const std::vector<double> right = RandomSignal(4, 20 * kWindow);
  SharedAttackReleaseAnalyser shared(kRate, kWindow);
  shared.Reserve(2 * kWindow); // set-up: the only allocation after construction
  shared.Replace(kRate, kWindow);
  std::vector<double> rise;
  std::vector<double> fall;

  long fed = 0;
  {
    const tarvik::test::AllocationCount count;
    FeedInBlocks(shared, left, right, 37);
    shared.RequestReset();
    FeedInBlocks(shared, left, right, 64);
    fed += count.Events();
  }

  // A replacement with another window length within the reserved room, and the feeds that follow, first
  // while a read holds the lists and then catching up, allocate nothing.
  shared.VisitDurations(
      [&](const BoundedFifo<double>&, const BoundedFifo<double>&)
      {
        const tarvik::test::AllocationCount count;
        shared.Replace(kRate, 2 * kWindow);
        FeedInBlocks(shared, left, right, 50);
        shared.RequestReset();
        FeedInBlocks(shared, left, right, 50);
        fed += count.Events();
      });
  {
    const tarvik::test::AllocationCount count;
    FeedInBlocks(shared, left, right, 41);
    fed += count.Events();
  }

  EXPECT_EQ(fed, 0);
  shared.CopyDurations(rise, fall);
  EXPECT_EQ(rise.size(), static_cast<std::size_t>(2 * kWindow));
}

} // namespace
