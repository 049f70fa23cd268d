#pragma once

// Random block splits: a run cut into blocks of random lengths must give the samples of one whole run.
//   #include "tests/support/BlockSplits.h"
//   tarvik::test::ForEachRandomBlock(frames, /*seed*/ 22, [&](std::size_t start, std::size_t length)
//                                    { filter.Process(length, samples.data() + start, 0); });
// Pass a BlockRange when the object under test needs at least one frame per call or allows longer blocks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvik::test
{

// The shortest and longest block a split draws (both included). 0 tries empty blocks as well.
struct BlockRange
{
  std::size_t shortest = 0;
  std::size_t longest = 97;
};

// Block lengths drawn from range that add up to total; the last one is cut to fit.
inline std::vector<std::size_t> RandomBlockSizes(std::size_t total, std::uint32_t seed, BlockRange range = {})
{
  std::mt19937 generator(seed);
  std::uniform_int_distribution<std::size_t> draw(range.shortest, std::max(range.longest, std::size_t{1}));
  std::vector<std::size_t> sizes;
  for (std::size_t done = 0; done < total;)
  {
    const std::size_t length = std::min(draw(generator), total - done);
    sizes.push_back(length);
    done += length;
  }
  return sizes;
}

// Calls process(start, length) for consecutive blocks of random length that cover [0, total).
template <typename Process>
void ForEachRandomBlock(std::size_t total, std::uint32_t seed, Process&& process, BlockRange range = {})
{
  std::size_t start = 0;
  for (const std::size_t length : RandomBlockSizes(total, seed, range))
  {
    process(start, length);
    start += length;
  }
}

} // namespace tarvik::test
