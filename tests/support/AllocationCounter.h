#pragma once

// Counting and failing allocations. Linking tarvik_test_allocation_counter replaces the global
// operator new and delete (every form) of the whole test executable, so link it only into an
// executable of its own, never beside tests that do not expect it.
//   tarvik::test::AllocationCount count;
//   processor.Process(...);
//   EXPECT_EQ(count.Events(), 0);            // no allocation and no release, on any thread
//
//   tarvik::test::ScopedAllocationFailure failure(2);   // the third allocation on this thread throws
//   ... ; EXPECT_TRUE(failure.Happened());

namespace tarvik::test
{

// The allocations and releases that every thread has made since the object was made.
class AllocationCount
{
public:
  AllocationCount();

  long Allocations() const;
  long Releases() const;
  long Events() const { return Allocations() + Releases(); }

private:
  long allocationsAtStart;
  long releasesAtStart;
};

// While it lives, the allocation that follows allocationsFirst more successful ones on this thread
// throws std::bad_alloc; the allocations after it succeed again.
class ScopedAllocationFailure
{
public:
  explicit ScopedAllocationFailure(int allocationsFirst);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  // Whether the chosen allocation has been made to fail.
  bool Happened() const;
};

} // namespace tarvik::test
