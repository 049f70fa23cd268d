/*
 * Tests the effect that is both component and controller, seen through each interface a host may
 * ask for. It checks that every interface pointer shares one reference count, that the last
 * release through any pointer destroys the whole derived object exactly once, and that the host
 * context and component handler are held from initialise until terminate or destruction.
 */
#include "platform/vst3/Vst/SingleComponentEffect.h"
#include "tests/platform/vst3/BinaryVariant.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// A plug-in-like object deriving from the component, with state of its own that must be destroyed
// with it whichever interface the host releases last.
struct LifeCounters
{
  int destroyed = 0;
};

// Makes the protected getters for the held context and handler visible, and counts its own
// destruction.
class FakePlugin : public SingleComponentEffect
{
public:
  explicit FakePlugin(LifeCounters& c) : counters(c) {}
  ~FakePlugin() override { ++counters.destroyed; }

  FUnknown* HeldHostContext() const { return getHostContext(); }
  IComponentHandler* HeldHandler() const { return getComponentHandler(); }

private:
  LifeCounters& counters;
};

// A host object with its own reference count.
class FakeHandler : public IComponentHandler
{
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  // Only counts references and never deletes, because the handler lives on the test's stack.
  uint32 PLUGIN_API release() override { return --refs; }
  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

  uint32 refs = 1;
};

TEST(SingleComponentEffect, AnswersEachInterfaceWithTheMatchingBase)
{
  LifeCounters counters;
  auto* plugin = new FakePlugin(counters);
  struct Case
  {
    const char* what;
    FUID interfaceId;
    void* expected;
  };
  // The component, processor and controller bases each get their own address. FUnknown and
  // IPluginBase are reached through IComponent, so the answers for them are unambiguous.
  const Case cases[] = {
      {"FUnknown", FUnknown::iid, static_cast<FUnknown*>(static_cast<IComponent*>(plugin))},
      {"IPluginBase", IPluginBase::iid, static_cast<IPluginBase*>(static_cast<IComponent*>(plugin))},
      {"IComponent", IComponent::iid, static_cast<IComponent*>(plugin)},
      {"IAudioProcessor", IAudioProcessor::iid, static_cast<IAudioProcessor*>(plugin)},
      {"IEditController", IEditController::iid, static_cast<IEditController*>(plugin)},
      {"IProcessContextRequirements", IProcessContextRequirements::iid,
       static_cast<IProcessContextRequirements*>(plugin)},
      {"IConnectionPoint", IConnectionPoint::iid, static_cast<IConnectionPoint*>(plugin)},
  };
  // Three distinct vtable pointers: a host calling through the wrong one would crash.
  EXPECT_NE(cases[2].expected, cases[3].expected);
  EXPECT_NE(cases[2].expected, cases[4].expected);
  // Starts at the creation reference. Each case adds two more, one for its own query and one for
  // the identity query, so seven cases give 15 and the addRef below gives 16.
  uint32 expectedCount = 1;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    void* obj = nullptr;
    ASSERT_EQ(plugin->queryInterface(c.interfaceId, &obj), kResultOk);
    EXPECT_EQ(obj, c.expected);
    ++expectedCount;
    // Asked again through the interface it was handed out as, the object is still the same.
    void* identity = nullptr;
    ASSERT_EQ(static_cast<FUnknown*>(static_cast<IPluginBase*>(static_cast<IComponent*>(plugin)))
                  ->queryInterface(FUnknown::iid, &identity),
              kResultOk);
    // Asked through any path, FUnknown always resolves to the same object identity.
    EXPECT_EQ(identity, plugin->unknownCast());
    ++expectedCount;
  }
  EXPECT_EQ(plugin->addRef(), expectedCount + 1);
  // Releases 15 times, bringing the count down to 1. The plug-in must still be alive until the
  // final release below.
  for (uint32 left = expectedCount; left > 0; --left)
  {
    EXPECT_EQ(plugin->release(), left);
  }
  EXPECT_EQ(counters.destroyed, 0);
  EXPECT_EQ(plugin->release(), 0u);
  EXPECT_EQ(counters.destroyed, 1);
}

TEST(SingleComponentEffect, RefusesUnknownInterfaces)
{
  LifeCounters counters;
  auto* plugin = new FakePlugin(counters);
  // Pre-set to non-null so the check shows that a refused query clears it.
  void* obj = reinterpret_cast<void*>(0x1);
  const FUID other{0x0BADF00D, 1, 2, 3};
  EXPECT_EQ(plugin->queryInterface(other, &obj), tarvik::test::kExpectedResultCodes.noInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(plugin->queryInterface(FUnknown::iid, nullptr),
            tarvik::test::kExpectedResultCodes.invalidArgument);
  // Only the creation reference is left, so this release destroys the plug-in.
  EXPECT_EQ(plugin->release(), 0u);
  EXPECT_EQ(counters.destroyed, 1);
}

TEST(SingleComponentEffect, TheLastReleaseThroughAnyInterfaceDestroysTheWholeObject)
{
  const FUID interfaces[] = {FUnknown::iid,         IComponent::iid,
                             IAudioProcessor::iid,  IEditController::iid,
                             IConnectionPoint::iid, IProcessContextRequirements::iid};
  for (const FUID& interfaceId : interfaces)
  {
    LifeCounters counters;
    auto* plugin = new FakePlugin(counters);
    void* obj = nullptr;
    ASSERT_EQ(plugin->queryInterface(interfaceId, &obj), kResultOk);
    // Drops the creation reference, so the interface pointer now holds the only one.
    plugin->unknownCast()->release();
    EXPECT_EQ(counters.destroyed, 0);
    // A host holds only the interface pointer: the object is released through it.
    EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
    EXPECT_EQ(counters.destroyed, 1);
  }
}

TEST(SingleComponentEffect, HoldsTheHostContextAndHandlerFromInitialiseToTerminate)
{
  LifeCounters counters;
  auto* plugin = new FakePlugin(counters);
  FakeHandler context;
  FakeHandler handler;

  // The host may initialise through the component and then through the controller.
  EXPECT_EQ(static_cast<IComponent*>(plugin)->initialize(&context), kResultOk);
  // The object is already initialised through the component, so the controller's initialise is
  // refused and takes no second reference to the context.
  EXPECT_EQ(static_cast<IEditController*>(plugin)->initialize(&context), kResultFalse);
  EXPECT_EQ(plugin->HeldHostContext(), &context);
  EXPECT_EQ(context.refs, 2u);
  EXPECT_EQ(plugin->setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(handler.refs, 2u);
  // Setting a null handler releases the one held before.
  EXPECT_EQ(plugin->setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(handler.refs, 1u);
  EXPECT_EQ(plugin->setComponentHandler(&handler), kResultOk);

  // Terminate releases both the context and the handler and forgets the context.
  EXPECT_EQ(static_cast<IComponent*>(plugin)->terminate(), kResultOk);
  EXPECT_EQ(context.refs, 1u);
  EXPECT_EQ(handler.refs, 1u);
  EXPECT_EQ(plugin->HeldHostContext(), nullptr);
  // Initialised again after terminate, and destroyed while holding both.
  EXPECT_EQ(static_cast<IComponent*>(plugin)->initialize(nullptr), kResultOk);
  // A second initialise is refused even when the first one was given null.
  EXPECT_EQ(static_cast<IComponent*>(plugin)->initialize(&context), kResultFalse);
  EXPECT_EQ(plugin->setComponentHandler(&handler), kResultOk);
  // Destroying the plug-in while it holds a handler releases that handler.
  plugin->release();
  EXPECT_EQ(handler.refs, 1u);
  EXPECT_EQ(counters.destroyed, 1);
}

TEST(SingleComponentEffect, ConcurrentReferencesFromManyThreadsDestroyItOnce)
{
  LifeCounters counters;
  auto* plugin = new FakePlugin(counters);
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  // Each thread holds a reference of its own, churns extra ones and drops its own at the end.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    // Takes each thread's reference before the thread starts, so the count cannot reach zero while
    // other threads still use the object.
    void* obj = nullptr;
    // Alternates between two different bases, so the shared count is changed through different
    // interface pointers.
    ASSERT_EQ(plugin->queryInterface(t % 2 ? IAudioProcessor::iid : IEditController::iid, &obj), kResultOk);
    threads.emplace_back(
        [obj]
        {
          auto* unknown = static_cast<FUnknown*>(obj);
          for (int i = 0; i < kRounds; ++i)
          {
            unknown->addRef();
            unknown->release();
          }
          unknown->release();
        });
  }
  // Drops the creation reference while the threads may still be running. Whichever release comes
  // last, from any thread, destroys the object.
  plugin->unknownCast()->release();
  for (std::thread& thread : threads)
  {
    thread.join();
  }
  // Destroyed exactly once after all threads have finished.
  EXPECT_EQ(counters.destroyed, 1);
}
} // namespace
