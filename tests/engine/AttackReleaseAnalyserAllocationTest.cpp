// This executable replaces the global allocation functions to count every allocation and release, so
// that feeding the analyser can be shown to allocate and free nothing once it is built.
#include "engine/AttackReleaseAnalyser.h"
#include "engine/SharedAttackReleaseAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace
{
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// Allocations and releases so far; a difference of two readings counts both.
long Events()
{
  return allocations.load() + releases.load();
}

void Release(void* memory)
{
  if (memory != nullptr)
  {
    releases.fetch_add(1, std::memory_order_relaxed);
  }
  std::free(memory);
}

void* Allocate(std::size_t size)
{
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size))
  {
    return memory;
  }
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded))
  {
    return memory;
  }
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
  return Allocate(size);
}
void* operator new[](std::size_t size)
{
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept
{
  Release(memory);
}
void operator delete[](void* memory) noexcept
{
  Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
  Release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
  Release(memory);
}

namespace
{

// Kept outside the test so that the compiler cannot drop the probe's allocation.
std::vector<double>* volatile probe = nullptr;

constexpr int kRate = 48000;
constexpr int kWindow = 64;

// Every signal is built before counting starts; random levels make the crest factor turn often, so
// that both duration lists reach their bound and keep dropping entries.
std::vector<double> RandomSignal(unsigned seed, std::size_t frames)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> level(-1.0, 1.0);
  std::vector<double> signal(frames);
  for (double& sample : signal)
  {
    sample = level(random);
  }
  return signal;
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

TEST(AllocationCount, SeesAllocationsAndReleases)
{
  // Guards the count itself: without it the tests below would pass for any code.
  const long before = Events();
  probe = new std::vector<double>(10);
  delete probe;
  EXPECT_GE(Events() - before, 4);
}

TEST(AttackReleaseAnalyserAllocation, FeedingNeverAllocatesOrFrees)
{
  const std::vector<double> left = RandomSignal(1, 20 * kWindow);
  const std::vector<double> right = RandomSignal(2, 20 * kWindow);
  AttackReleaseAnalyser analyser(kRate, kWindow);

  const long before = Events();
  FeedInBlocks(analyser, left, right, 37);
  analyser.resetRequested = true;
  FeedInBlocks(analyser, left, right, 64);
  const long after = Events();

  EXPECT_EQ(after - before, 0);
  EXPECT_EQ(analyser.RiseDurations().Size(), static_cast<std::size_t>(kWindow));
  EXPECT_EQ(analyser.FallDurations().Size(), static_cast<std::size_t>(kWindow));
}

TEST(SharedAttackReleaseAnalyserAllocation, FeedingNeverAllocatesOrFreesAlsoWhileTheListsAreRead)
{
  const std::vector<double> left = RandomSignal(3, 20 * kWindow);
  const std::vector<double> right = RandomSignal(4, 20 * kWindow);
  SharedAttackReleaseAnalyser shared(kRate, kWindow);
  std::vector<double> rise;
  std::vector<double> fall;

  long fed = 0;
  long before = Events();
  FeedInBlocks(shared, left, right, 37);
  shared.RequestReset();
  FeedInBlocks(shared, left, right, 64);
  fed += Events() - before;

  // A replacement with a new window length allocates (it is part of a reset). The feeds that follow,
  // first while a read holds the lists and then catching up and swapping in the new lists, do not; the
  // lists they displace are released by the main thread's next read.
  shared.VisitDurations(
      [&](const BoundedFifo<double>&, const BoundedFifo<double>&)
      {
        shared.Replace(kRate, 2 * kWindow);
        const long start = Events();
        FeedInBlocks(shared, left, right, 50);
        shared.RequestReset();
        FeedInBlocks(shared, left, right, 50);
        fed += Events() - start;
      });
  before = Events();
  FeedInBlocks(shared, left, right, 41);
  fed += Events() - before;

  EXPECT_EQ(fed, 0);
  shared.CopyDurations(rise, fall);
  EXPECT_EQ(rise.size(), static_cast<std::size_t>(2 * kWindow));
}

} // namespace
