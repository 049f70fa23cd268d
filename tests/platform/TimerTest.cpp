// The framework's timer: it runs only on the thread that created it, never after it is stopped, and a
// stop from another thread waits for a tick in progress. Run under ThreadSanitizer as well.
#include "platform/iplug/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using iplug::Timer;

void WaitForPeriod(int periodMs)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(periodMs + 2));
}

TEST(Timer, TicksOnlyWhileRunningAndMayStopItselfFromItsCallback)
{
  int ticks = 0;
  Timer* self = nullptr;
  Timer timer(
      [&]
      {
        if (++ticks == 2)
          self->Stop(); // from inside its own tick: no wait for itself
      },
      1);
  self = &timer;
  timer.Tick();
  EXPECT_EQ(ticks, 1);
  timer.Tick();
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(timer.Stopped());
  timer.Tick();
  WaitForPeriod(1);
  EXPECT_EQ(Timer::RunDueTimers(), 0);
  EXPECT_EQ(ticks, 2);
}

TEST(Timer, TheLoopSkipsATimerThatAnEarlierCallbackDestroyed)
{
  int secondTicks = 0;
  std::unique_ptr<Timer> second;
  Timer first([&] { second.reset(); }, 1);
  second = std::make_unique<Timer>([&] { ++secondTicks; }, 1);
  WaitForPeriod(1);
  EXPECT_EQ(Timer::RunDueTimers(), 1);
  EXPECT_EQ(secondTicks, 0);
  first.Stop();
}

TEST(Timer, ALoopTicksNeitherTheTimersOfOtherThreadsNorOnesNotYetDue)
{
  std::atomic<int> ticks{0};
  std::unique_ptr<Timer> foreign;
  std::thread creator([&] { foreign = std::make_unique<Timer>([&] { ticks.fetch_add(1); }, 1); });
  creator.join();
  Timer slow([&] { ticks.fetch_add(1); }, 60000);
  WaitForPeriod(1);
  EXPECT_EQ(Timer::RunDueTimers(), 0);
  EXPECT_EQ(ticks.load(), 0);
  foreign.reset(); // any thread may stop and destroy it
}

TEST(Timer, StoppingFromAnotherThreadWaitsForTheTickInProgress)
{
  std::atomic<bool> inside{false}, stopping{false}, finished{false};
  std::unique_ptr<Timer> timer;
  std::thread owner(
      [&]
      {
        timer = std::make_unique<Timer>(
            [&]
            {
              inside.store(true);
              while (!stopping.load())
                std::this_thread::yield();
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              finished.store(true);
            },
            1);
        timer->Tick();
      });
  while (!inside.load())
    std::this_thread::yield();
  stopping.store(true);
  timer->Stop();
  EXPECT_TRUE(finished.load()); // the callback ran to its end before Stop returned
  owner.join();
  timer.reset();
}

} // namespace
