#pragma once

// Counting the mutex locks that every thread takes. Linking tarvik_test_allocation_counter also
// replaces pthread_mutex_lock (which std::mutex and std::recursive_mutex take) of the whole executable
// and of the modules it loads, except in sanitizer builds, whose runtimes own that function.
//   tarvik::test::LockCount locks;
//   processor.Process(...);
//   if (tarvik::test::LockCount::Available()) EXPECT_EQ(locks.Locks(), 0);

namespace tarvik::test
{

class LockCount
{
public:
  LockCount();

  // Whether locks are counted in this build.
  static bool Available();
  long Locks() const;

private:
  long locksAtStart;
};

} // namespace tarvik::test
