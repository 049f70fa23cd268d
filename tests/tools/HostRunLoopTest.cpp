// The host's run loop of the render tool and the host-side tests: timers on the host's clock, in due
// order, as often as their interval passed; handlers that change the registrations while they run; file
// descriptor events; references taken and given back.

#include "tools/vst3host/HostObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Linux;
using tarvik::vst3host::HostApplication;
using tarvik::vst3host::HostObject;
using tarvik::vst3host::RunLoop;

// Logs its name on each call and then runs an optional hook, so a test can change registrations
// from inside a handler.
struct Timer : HostObject<ITimerHandler>
{
  Timer(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  void PLUGIN_API onTimer() override
  {
    log.push_back(name);
    if (then)
      then();
  }
  std::string name;
  std::vector<std::string>& log;
  std::function<void()> then;
};

struct Reader : HostObject<IEventHandler>
{
  // Reads one byte per call, so each byte written to the pipe makes the descriptor readable once.
  void PLUGIN_API onFDIsSet(FileDescriptor fd) override
  {
    char byte = 0;
    if (read(fd, &byte, 1) == 1)
      bytes.push_back(byte);
  }
  std::string bytes;
};

TEST(HostRunLoop, TimersFireInDueOrderOncePerIntervalOfTheHostsClock)
{
  std::vector<std::string> log;
  Timer fast("20", log), slow("50", log);
  {
    RunLoop loop;
    ASSERT_EQ(loop.registerTimer(&fast, 20), kResultOk);
    ASSERT_EQ(loop.registerTimer(&slow, 50), kResultOk);
    // A second registration of the same handler is refused and takes no second reference.
    EXPECT_EQ(loop.registerTimer(&fast, 20), kResultFalse) << "registered once";
    EXPECT_EQ(loop.registerTimer(nullptr, 20), kInvalidArgument);
    EXPECT_EQ(loop.registerTimer(&slow, 0), kInvalidArgument);
    // The loop holds one reference for as long as the timer stays registered.
    EXPECT_EQ(fast.ForeignReferences(), 1);

    EXPECT_EQ(loop.AdvanceTo(19.999), 0);
    EXPECT_EQ(loop.AdvanceTo(20.0), 1);
    // One long step catches up on every period in between, in the order they fell due.
    EXPECT_EQ(loop.AdvanceTo(100.0), 6);
    // The 20 ms timer falls due at 40, 60, 80 and 100 and the 50 ms timer at 50 and 100; at 100
    // the timer registered first is logged first.
    EXPECT_EQ(log, (std::vector<std::string>{"20", "20", "50", "20", "20", "20", "50"}));
    // A time earlier than the current one runs nothing and leaves the clock at 100.
    EXPECT_EQ(loop.AdvanceTo(50.0), 0) << "the clock never goes back";
    EXPECT_EQ(loop.NowMs(), 100.0);

    EXPECT_EQ(loop.unregisterTimer(&fast), kResultOk);
    EXPECT_EQ(loop.unregisterTimer(&fast), kResultFalse);
    EXPECT_EQ(fast.ForeignReferences(), 0);
    EXPECT_EQ(loop.TimerIntervals(), std::vector<TimerInterval>{50});
  }
  // Destroying the loop releases the reference it still held on the slow timer.
  EXPECT_EQ(slow.ForeignReferences(), 0) << "what is left registered is given back at the end";
}

TEST(HostRunLoop, AHandlerMayChangeTheRegistrationsWhileItRuns)
{
  std::vector<std::string> log;
  RunLoop loop;
  Timer self("self", log), other("other", log), late("late", log);
  // The first call takes itself and the other timer off and registers a new one, due a period later.
  self.then = [&]
  {
    loop.unregisterTimer(&self);
    loop.unregisterTimer(&other);
    loop.registerTimer(&late, 30);
  };
  ASSERT_EQ(loop.registerTimer(&self, 10), kResultOk);
  ASSERT_EQ(loop.registerTimer(&other, 10), kResultOk);
  // Both timers fall due at 10; self runs first and removes other before it runs; late, registered
  // at 10 with a 30 ms period, falls due at 40, so two calls happen by 45.
  EXPECT_EQ(loop.AdvanceTo(45.0), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "late"}));
  EXPECT_EQ(self.ForeignReferences(), 0);
  EXPECT_EQ(other.ForeignReferences(), 0);
  // The loop is declared before the timers and so outlives them; late is taken off now so the loop
  // holds no reference to it when the timers are destroyed.
  EXPECT_EQ(loop.unregisterTimer(&late), kResultOk);
}

TEST(HostRunLoop, EventHandlersAreCalledWhenTheirDescriptorIsReadable)
{
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  Reader reader;
  {
    RunLoop loop;
    ASSERT_EQ(loop.registerEventHandler(&reader, pipeEnds[0]), kResultOk);
    EXPECT_EQ(loop.registerEventHandler(&reader, -1), kInvalidArgument);
    // RunEvents returns the number of handlers it called.
    EXPECT_EQ(loop.RunEvents(), 0) << "nothing to read";
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    EXPECT_EQ(loop.RunEvents(), 1);
    EXPECT_EQ(reader.bytes, "x");
    EXPECT_EQ(loop.RunEvents(), 0);
    EXPECT_EQ(loop.unregisterEventHandler(&reader), kResultOk);
    EXPECT_EQ(reader.ForeignReferences(), 0);
    ASSERT_EQ(write(pipeEnds[1], "y", 1), 1);
    EXPECT_EQ(loop.RunEvents(), 0) << "unregistered";
    // Registered again just before the loop ends, so the check after the scope shows the loop's
    // destructor giving the reference back.
    ASSERT_EQ(loop.registerEventHandler(&reader, pipeEnds[0]), kResultOk);
  }
  EXPECT_EQ(reader.ForeignReferences(), 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(HostRunLoop, TheApplicationContextHandsOutTheRunLoopOnlyWhenItHasOne)
{
  RunLoop loop;
  // without is made with no run loop, so it has none to hand out.
  HostApplication with(u"host", &loop), without(u"host");
  void* obj = nullptr;
  ASSERT_EQ(with.queryInterface(IRunLoop::iid, &obj), kResultOk);
  EXPECT_EQ(obj, static_cast<IRunLoop*>(&loop));
  // The successful query added a reference, which the caller must release.
  EXPECT_EQ(loop.ForeignReferences(), 1);
  static_cast<IRunLoop*>(obj)->release();
  EXPECT_EQ(without.queryInterface(IRunLoop::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  ASSERT_EQ(with.queryInterface(Vst::IHostApplication::iid, &obj), kResultOk);
  static_cast<Vst::IHostApplication*>(obj)->release();
  // Each interface handed out was released, so the application object holds no outside references.
  EXPECT_EQ(with.ForeignReferences(), 0);
}
} // namespace
