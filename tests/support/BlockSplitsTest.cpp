/*
 * Checks that random block sizes add up to the total, that every block but the last stays in
 * range, that one seed gives the same sizes again, and that the block callback gets consecutive
 * starts covering the whole run.
 */
#include "tests/support/BlockSplits.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using tarvik::test::BlockRange;

TEST(RandomBlockSizes, CoverTheRunWithinTheRangeAndRepeatForASeed)
{
  struct Case
  {
    std::size_t total;
    BlockRange range;
  };
  // A total of 0 gives no blocks at all; the range {0, 0} is widened to a longest of 1, so 50
  // frames come as blocks of 0 or 1.
  for (const Case& c : {Case{0, {}}, Case{1, {}}, Case{3000, {}}, Case{500, {1, 1}}, Case{4097, {1, 700}},
                        Case{50, {0, 0}}})
  {
    SCOPED_TRACE(testing::Message() << "total " << c.total << ", blocks " << c.range.shortest << " to "
                                    << c.range.longest);
    const std::vector<std::size_t> sizes = tarvik::test::RandomBlockSizes(c.total, 5, c.range);
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), std::size_t{0}), c.total);
    // The last block is left out because it is cut to fit the total and may be shorter than the
    // range allows.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
    {
      EXPECT_GE(sizes[i], c.range.shortest);
      EXPECT_LE(sizes[i], std::max(c.range.longest, std::size_t{1}));
    }
    EXPECT_EQ(tarvik::test::RandomBlockSizes(c.total, 5, c.range), sizes);
  }
}

TEST(ForEachRandomBlock, VisitsConsecutiveBlocksThatTogetherAreTheRun)
{
  std::size_t next = 0;
  bool sawEmpty = false;
  bool sawLong = false;
  tarvik::test::ForEachRandomBlock(5000, 9,
                                   [&](std::size_t start, std::size_t length)
                                   {
                                     EXPECT_EQ(start, next);
                                     next += length;
                                     sawEmpty = sawEmpty || length == 0;
                                     // 48 is about half the default longest block of 97.
                                     sawLong = sawLong || length > 48;
                                   });
  EXPECT_EQ(next, 5000u);
  // The default range exercises both empty and long blocks.
  EXPECT_TRUE(sawEmpty);
  EXPECT_TRUE(sawLong);
}
} // namespace
