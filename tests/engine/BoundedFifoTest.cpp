/*
 * Tests BoundedFifo, a queue of fixed capacity that drops its oldest element when pushed while
 * full. A random run checks it step by step against a deque trimmed by hand, comparing contents,
 * push count and fullness after every step. Other tests cover restarting within its room, growing
 * that room with Reserve, and a capacity of 0.
 */
#include "engine/BoundedFifo.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace
{

// Gives the elements front to back, as the test just below shows with 3, 4, 5.
std::vector<int> Contents(const BoundedFifo<int>& fifo)
{
  std::vector<int> out;
  fifo.CopyTo(out);
  return out;
}

TEST(BoundedFifo, PushingOntoAFullQueueDropsTheOldest)
{
  BoundedFifo<int> fifo(3);
  for (int value = 1; value <= 5; ++value)
  {
    fifo.PushBack(value);
  }
  EXPECT_TRUE(fifo.Full());
  EXPECT_EQ(Contents(fifo), (std::vector<int>{3, 4, 5}));
  // The count includes the two pushes whose oldest elements were dropped.
  EXPECT_EQ(fifo.PushCount(), 5u);
  EXPECT_EQ(fifo[0], 3);
  EXPECT_EQ(fifo[2], 5);
}

TEST(BoundedFifo, FollowsAnUnboundedQueueTrimmedToItsCapacity)
{
  // Random pushes, pops and clears against a deque trimmed by hand, across many wrap-arounds.
  for (const std::size_t capacity : {1u, 2u, 5u, 16u})
  {
    SCOPED_TRACE(capacity);
    BoundedFifo<int> fifo(capacity);
    std::deque<int> reference;
    std::uint64_t pushes = 0;
    // Seeding with the capacity makes each capacity's run repeatable.
    std::mt19937 random(static_cast<unsigned>(capacity));
    std::uniform_int_distribution<int> action(0, 99);
    for (int step = 0; step < 4000; ++step)
    {
      const int a = action(random);
      // About 60% pushes, 38% pops and 2% clears.
      if (a < 60)
      {
        fifo.PushBack(step);
        reference.push_back(step);
        ++pushes;
        if (reference.size() > capacity)
        {
          reference.pop_front();
        }
      }
      else if (a < 98)
      {
        // Popping an empty queue is expected to give 0.
        const int expected = reference.empty() ? 0 : reference.front();
        if (!reference.empty())
        {
          reference.pop_front();
        }
        ASSERT_EQ(fifo.PopFront(), expected);
      }
      else
      {
        fifo.Clear();
        reference.clear();
        // Clear also sets the push count back to 0.
        pushes = 0;
      }
      ASSERT_EQ(Contents(fifo), std::vector<int>(reference.begin(), reference.end()));
      ASSERT_EQ(fifo.PushCount(), pushes);
      ASSERT_EQ(fifo.Full(), reference.size() == capacity);
    }
  }
}

// A restarted queue behaves as a fresh one of its new capacity, which its room bounds; only Reserve grows
// the room.
TEST(BoundedFifo, RestartsWithinItsRoomAsAFreshQueue)
{
  BoundedFifo<int> fifo(4);
  for (int i = 0; i < 6; ++i)
    fifo.PushBack(i);
  fifo.Restart(2);
  EXPECT_TRUE(fifo.Empty());
  EXPECT_EQ(fifo.PushCount(), 0u);
  BoundedFifo<int> fresh(2);
  for (int i = 10; i < 15; ++i)
  {
    fifo.PushBack(i);
    fresh.PushBack(i);
  }
  EXPECT_EQ(Contents(fifo), Contents(fresh));
  EXPECT_EQ(fifo.PopFront(), fresh.PopFront());

  fifo.Restart(9);
  // Asking for more than the room leaves the capacity at the room, 4 here.
  EXPECT_EQ(fifo.Capacity(), 4u);
  fifo.Reserve(9);
  EXPECT_EQ(fifo.Room(), 9u);
  EXPECT_EQ(fifo.Capacity(), 4u);
  fifo.Restart(9);
  for (int i = 0; i < 12; ++i)
    fifo.PushBack(i);
  // Capacity 9 after Reserve: of the pushes 0 to 11, the last nine, 3 to 11, remain.
  EXPECT_EQ(Contents(fifo), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(BoundedFifo, ZeroCapacityHoldsNothing)
{
  BoundedFifo<int> fifo(0);
  fifo.PushBack(7);
  EXPECT_TRUE(fifo.Empty());
  // The push was dropped, so the pop finds an empty queue.
  EXPECT_EQ(fifo.PopFront(), 0);
}

} // namespace
