// The idle timer of the VST3 flavours on the host's run loop, against a host that behaves in the ways
// real hosts do: it keeps a reference on the timer handler, may call it late, or refuses the timer.

#include "core/ParamIds.h"
#include "core/TarvikX8VBusCompressor.h"
#include "core/Vst3Factory.h"
#include "platform/vst3/IRunLoop.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Linux;
using namespace Steinberg::Vst;

#if defined(TARVIK_FLAVOUR_MAC_VST3)
constexpr TimerInterval kFlavourPeriodMs = 20;
#else
constexpr TimerInterval kFlavourPeriodMs = 50;
#endif

// A run loop that records what the plug-in asks of it and holds every handler it was given until the
// test ends, as a host that frees its handlers late does. It is also the host context that hands it out.
class RecordingRunLoop : public IRunLoop
{
public:
  ~RecordingRunLoop()
  {
    for (ITimerHandler* handler : held)
      handler->release();
  }

  tresult PLUGIN_API registerEventHandler(IEventHandler*, FileDescriptor) override { return kNotImplemented; }
  tresult PLUGIN_API unregisterEventHandler(IEventHandler*) override { return kNotImplemented; }
  tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override
  {
    registered.push_back({handler, milliseconds});
    if (refuse)
      return kResultFalse;
    handler->addRef();
    held.push_back(handler);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) override
  {
    unregistered.push_back(handler);
    return kResultOk;
  }

  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
  {
    if (QueryInterfaceAs<FUnknown>(interfaceId, this, obj) || QueryInterfaceAs<IRunLoop>(interfaceId, this, obj))
      return kResultOk;
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; }

  struct Registration
  {
    ITimerHandler* handler;
    TimerInterval milliseconds;
  };
  std::vector<Registration> registered;
  std::vector<ITimerHandler*> unregistered;
  std::vector<ITimerHandler*> held;
  bool refuse = false;
  uint32 refs = 1;
};

// The plug-in as a host holds it, ready for the idle hook: set up at 48 kHz, automatic attack and release
// on, the release on "Auto" (which a tick of the idle hook always replaces).
struct Instance
{
  Instance()
  {
    created = CreateVst3Instance(nullptr);
    plugin = static_cast<TarvikX8VBusCompressor*>(static_cast<IAudioProcessor*>(created));
  }
  void Prepare()
  {
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(static_cast<IAudioProcessor*>(plugin)->setupProcessing(setup), kResultOk);
    ASSERT_EQ(Controller()->setParamNormalized(kAutoAttRel, 1.0), kResultOk);
    ReleaseOnAuto();
  }
  void ReleaseOnAuto() { ASSERT_EQ(Controller()->setParamNormalized(kRelease, 1.0), kResultOk); }
  double Release() { return Controller()->getParamNormalized(kRelease); }
  IEditController* Controller() { return plugin; }
  IComponent* Component() { return plugin; }

  FUnknown* created;
  TarvikX8VBusCompressor* plugin;
};

TEST(Vst3RunLoop, TheIdleTimerTicksOnTheHostsRunLoopFromInitializeToTerminate)
{
  RecordingRunLoop loop;
  {
    Instance instance;
    ASSERT_EQ(instance.Component()->initialize(&loop), kResultOk);
    ASSERT_NO_FATAL_FAILURE(instance.Prepare());
    // The controller's repeat of initialize registers nothing more.
    instance.Controller()->initialize(&loop);
    ASSERT_EQ(loop.registered.size(), 1u);
    EXPECT_EQ(loop.registered[0].milliseconds, kFlavourPeriodMs);
    ITimerHandler* handler = loop.registered[0].handler;

    handler->onTimer();
    EXPECT_LT(instance.Release(), 1.0) << "a tick of the idle hook replaces the \"Auto\" release";

    ASSERT_EQ(instance.Component()->terminate(), kResultOk);
    ASSERT_EQ(instance.Component()->terminate(), kResultOk);
    EXPECT_EQ(loop.unregistered, std::vector<ITimerHandler*>{handler});
    EXPECT_EQ(loop.refs, 1u) << "the plug-in let go of the run loop";

    // A host that calls the handler after terminate reaches nothing.
    instance.ReleaseOnAuto();
    handler->onTimer();
    EXPECT_EQ(instance.Release(), 1.0);

    // Initialised again, it registers again.
    ASSERT_EQ(instance.Component()->initialize(&loop), kResultOk);
    ASSERT_EQ(loop.registered.size(), 2u);
    instance.Component()->terminate();
    EXPECT_EQ(instance.created->release(), 0u);
  }
  // The handlers outlive the plug-in in the host's hands; calling them is harmless.
  for (ITimerHandler* handler : loop.held)
    handler->onTimer();
}

TEST(Vst3RunLoop, APlugInDestroyedWithoutTerminateTakesItsTimerOff)
{
  RecordingRunLoop loop;
  Instance instance;
  ASSERT_EQ(instance.Component()->initialize(&loop), kResultOk);
  ASSERT_EQ(loop.registered.size(), 1u);
  EXPECT_EQ(instance.created->release(), 0u);
  EXPECT_EQ(loop.unregistered, std::vector<ITimerHandler*>{loop.registered[0].handler});
  EXPECT_EQ(loop.refs, 1u);
  loop.registered[0].handler->onTimer();
}

TEST(Vst3RunLoop, ARunLoopThatRefusesTheTimerLeavesThePlugInWorkingWithoutTicks)
{
  RecordingRunLoop loop;
  loop.refuse = true;
  Instance instance;
  ASSERT_EQ(instance.Component()->initialize(&loop), kResultOk);
  ASSERT_NO_FATAL_FAILURE(instance.Prepare());
  EXPECT_EQ(loop.registered.size(), 1u);
  instance.Component()->terminate();
  EXPECT_TRUE(loop.unregistered.empty());
  EXPECT_EQ(loop.refs, 1u);
  EXPECT_EQ(instance.Release(), 1.0);
  EXPECT_EQ(instance.created->release(), 0u);
}
} // namespace
