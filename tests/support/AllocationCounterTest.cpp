/*
 * Checks that the counters see plain, array, aligned and other-thread allocations and releases,
 * that an armed failure fires once and only on its own thread, that it ends with its scope, and
 * that LockCount sees mutex locks. The probes live in volatile globals so the compiler keeps their
 * allocations.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Kept outside the tests so that the compiler cannot drop the probes' allocations.
std::vector<double>* volatile probe = nullptr;
struct alignas(64) Wide
{
  double lanes[8];
};
Wide* volatile wideProbe = nullptr;

TEST(AllocationCount, SeesAllocationsAndReleasesOfEveryFormAndThread)
{
  tarvik::test::AllocationCount count;
  // Two allocations: one for the vector object and one for its ten-element buffer, both released
  // by the delete.
  probe = new std::vector<double>(10);
  delete probe;
  EXPECT_EQ(count.Allocations(), 2);
  EXPECT_EQ(count.Releases(), 2);

  tarvik::test::AllocationCount aligned;
  // alignas(64) sends the array through the aligned new form: one allocation and one release.
  wideProbe = new Wide[3];
  delete[] wideProbe;
  EXPECT_EQ(aligned.Events(), 2);

  tarvik::test::AllocationCount other;
  std::thread(
      []
      {
        probe = new std::vector<double>(1);
        delete probe;
      })
      .join();
  // The lambda alone makes four events; starting the thread may allocate too, hence at least four.
  EXPECT_GE(other.Events(), 4) << "allocations on other threads count too";
}

TEST(ScopedAllocationFailure, FailsTheChosenAllocationOnceOnThisThreadOnly)
{
  std::atomic<int> step{0};
  std::thread other(
      [&]
      {
        while (step.load() != 1)
          std::this_thread::yield();
        probe = new std::vector<double>(1);
        delete probe;
        step.store(2);
      });
  std::vector<int>* first = nullptr;
  {
    // The empty vector's own allocation uses up the one allowed; the buffer allocation of the
    // first push_back is the one that throws.
    tarvik::test::ScopedAllocationFailure failure(1);
    first = new std::vector<int>();
    // The other thread allocates only now, while the failure is armed, to show that it neither
    // fails nor uses up this thread's countdown.
    step.store(1);
    while (step.load() != 2)
      std::this_thread::yield();
    EXPECT_FALSE(failure.Happened()) << "another thread's allocation is not this thread's to fail";
    EXPECT_THROW(first->push_back(1), std::bad_alloc);
    EXPECT_TRUE(failure.Happened());
    first->push_back(2);
    // The failed push_back left the vector empty, so only the second element is in it.
    EXPECT_EQ(first->size(), 1u);
  }
  other.join();
  delete first;
}

TEST(ScopedAllocationFailure, EndsWithItsScope)
{
  {
    // Armed to fail the very next allocation but ended before one was made.
    tarvik::test::ScopedAllocationFailure failure(0);
  }
  EXPECT_NO_THROW({
    probe = new std::vector<double>(100);
    delete probe;
  });
}
} // namespace

namespace
{
TEST(LockCount, SeesMutexLocksOfEveryKind)
{
  if (!tarvik::test::LockCount::Available())
    GTEST_SKIP() << "a sanitizer's runtime owns the lock functions in this build";
  std::mutex plain;
  std::recursive_mutex recursive;
  tarvik::test::LockCount count;
  {
    const std::lock_guard lock(plain);
    const std::lock_guard again(recursive);
    const std::lock_guard nested(recursive);
  }
  // Each lock_guard takes its mutex once, and the nested lock of the recursive mutex counts as its
  // own call, giving three.
  EXPECT_EQ(count.Locks(), 3);
}
} // namespace
