#include "core/TarvikX8VBusCompressor.h"
#include "core/Vst3Factory.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/ModuleEntry.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/platform/vst3/ClassRecords.h"
#include "tests/platform/vst3/CountedHostContext.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using tarvik::test::BytesOf;
using Bytes = tarvik::test::IdBytes;

// The class identifier each build registers: the same four words in the byte order of its platform.
struct ClassIdRow
{
  const char* build;
  bool windows;
  Bytes bytes;
};

const ClassIdRow kClassIdRows[] = {
    {"Windows",
     true,
     {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70}},
    {"macOS",
     false,
     {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70}},
};

#if defined(TARVIK_FLAVOUR_WIN_VST3)
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

const ClassIdRow& ThisBuildsRow()
{
  for (const ClassIdRow& row : kClassIdRows)
  {
    if (row.windows == kWindowsBuild)
    {
      return row;
    }
  }
  throw std::logic_error("no row for this build");
}

// Every test starts with no module factory, as a freshly loaded module has, enters the module as a host
// does, and ends with the module's last exit, which leaves no factory behind.
class Vst3Factory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_EQ(gPluginFactory.load(), nullptr);
    ASSERT_TRUE(EnterModule(nullptr));
    entered = true;
  }
  void TearDown() override
  {
    if (entered)
    {
      LeaveModule();
    }
  }

  void LeaveModule()
  {
    entered = false;
    EXPECT_TRUE(ExitModule());
    EXPECT_EQ(gPluginFactory.load(), nullptr);
  }

  static IPluginFactory3* AsFactory3(IPluginFactory* factory)
  {
    void* obj = nullptr;
    EXPECT_EQ(factory->queryInterface(IPluginFactory3::iid, &obj), kResultOk);
    return static_cast<IPluginFactory3*>(obj);
  }

  // The module's factory, handed the context: its count tells whether the factory still lives.
  static IPluginFactory* FactoryWithContext(tarvik::test::CountedHostContext& context)
  {
    IPluginFactory* factory = GetPluginFactory();
    IPluginFactory3* factory3 = AsFactory3(factory);
    if (factory3 == nullptr)
    {
      ADD_FAILURE() << "no IPluginFactory3";
      return factory;
    }
    EXPECT_EQ(factory3->setHostContext(&context), kResultOk);
    EXPECT_EQ(factory3->release(), 2u);
    return factory;
  }

  bool entered = false;
};

// Besides the hosts' references the factory counts the module's own one.
TEST_F(Vst3Factory, EveryCallHandsOutTheSameFactoryWithOneMoreReference)
{
  IPluginFactory* first = GetPluginFactory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->addRef(), 3u);
  EXPECT_EQ(first->release(), 2u);
  IPluginFactory* second = GetPluginFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->addRef(), 4u);
  EXPECT_EQ(first->release(), 3u);
  EXPECT_EQ(second->release(), 2u);
  EXPECT_EQ(first->release(), 1u);
}

TEST_F(Vst3Factory, DescribesTheMaker)
{
  IPluginFactory* factory = GetPluginFactory();
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tarvik");
  EXPECT_EQ(std::string(info.url).rfind("https://", 0), 0u) << info.url;
  EXPECT_NE(std::string(info.email).find('@'), std::string::npos) << info.email;
  EXPECT_EQ(info.flags, 16);
  factory->release();
}

TEST_F(Vst3Factory, OffersExactlyOneClassAnAudioEffectOfThisBuild)
{
  IPluginFactory* factory = GetPluginFactory();
  IPluginFactory3* factory3 = AsFactory3(factory);
  ASSERT_NE(factory3, nullptr);
  ASSERT_EQ(factory->countClasses(), 1);

  const PClassInfo2 info = tarvik::test::ReadClassRecords(factory3, 0).extended;
  EXPECT_EQ(BytesOf(info.cid), ThisBuildsRow().bytes);
  EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "TarvikX8VBusCompressor");
  EXPECT_EQ(info.classFlags, 2u) << "simple mode: no separate controller";
  EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
  EXPECT_STREQ(info.vendor, "") << "the factory's vendor stands";
  EXPECT_STREQ(info.version, "1.0.1");
  EXPECT_STREQ(info.sdkVersion, "VST 3.7.12");

  PClassInfo none;
  EXPECT_NE(factory->getClassInfo(1, &none), kResultOk);
  factory3->release();
  factory->release();
}

TEST_F(Vst3Factory, ClassIdentifierIsInThisBuildsByteOrder)
{
  const ClassIdRow& row = ThisBuildsRow();
  SCOPED_TRACE(row.build);
  EXPECT_EQ(BytesOf(tarvik::kVst3ClassId), row.bytes);
  // Both orders carry the same four words.
  const TuidOrder order = row.windows ? TuidOrder::kCom : TuidOrder::kNonCom;
  EXPECT_EQ(tarvik::kVst3ClassId.getLong1(order), 0xF2AEE70Du);
  EXPECT_EQ(tarvik::kVst3ClassId.getLong2(order), 0x00DE4F4Eu);
  EXPECT_EQ(tarvik::kVst3ClassId.getLong3(), 0x5461566Bu); // "TaVk"
  EXPECT_EQ(tarvik::kVst3ClassId.getLong4(), 0x65737A70u);
}

TEST_F(Vst3Factory, CreatesIndependentPluginObjectsThatAreWholeComponents)
{
  IPluginFactory* factory = GetPluginFactory();
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->createInstance(tarvik::kVst3ClassId, Vst::IComponent::iid, &first), kResultOk);
  ASSERT_EQ(factory->createInstance(tarvik::kVst3ClassId, Vst::IComponent::iid, &second), kResultOk);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);

  // The host reaches the other interfaces of each object from the component, and they lead back to it.
  for (void* obj : {first, second})
  {
    auto* component = static_cast<Vst::IComponent*>(obj);
    auto* plugin = dynamic_cast<TarvikX8VBusCompressor*>(component);
    ASSERT_NE(plugin, nullptr);
    void* processor = nullptr;
    void* controller = nullptr;
    ASSERT_EQ(component->queryInterface(Vst::IAudioProcessor::iid, &processor), kResultOk);
    ASSERT_EQ(component->queryInterface(Vst::IEditController::iid, &controller), kResultOk);
    EXPECT_EQ(processor, static_cast<Vst::IAudioProcessor*>(plugin));
    EXPECT_EQ(controller, static_cast<Vst::IEditController*>(plugin));
    EXPECT_EQ(static_cast<FUnknown*>(processor)->release(), 2u);
    EXPECT_EQ(static_cast<FUnknown*>(controller)->release(), 1u);
  }
  // The instances outlive the factory.
  EXPECT_EQ(factory->release(), 1u);
  LeaveModule();
  EXPECT_EQ(static_cast<FUnknown*>(first)->release(), 0u);
  EXPECT_EQ(static_cast<FUnknown*>(second)->release(), 0u);
}

TEST_F(Vst3Factory, CreateFunctionHandsOutTheAudioProcessorOfANewObject)
{
  FUnknown* created = CreateVst3Instance(nullptr);
  ASSERT_NE(created, nullptr);
  auto* processor = static_cast<Vst::IAudioProcessor*>(created);
  auto* plugin = dynamic_cast<TarvikX8VBusCompressor*>(processor);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(static_cast<Vst::IAudioProcessor*>(plugin), processor);
  EXPECT_EQ(plugin->LastSampleRate(), 0);
  // Created with the single reference its caller owns.
  EXPECT_EQ(created->release(), 0u);
}

// The hosts' references never end the factory while the module is entered: its last exit does, and the
// next call after a new entry builds another. The factory's host context shows whether it still lives.
TEST_F(Vst3Factory, TheFactoryLivesUntilTheModulesLastExitAndTheNextEntryBuildsAnother)
{
  tarvik::test::CountedHostContext context;
  IPluginFactory* factory = FactoryWithContext(context);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->release(), 1u) << "the module's own reference";
  EXPECT_EQ(context.refs, 2u) << "the hosts' last release ended the factory";
  EXPECT_EQ(gPluginFactory.load(), factory);

  IPluginFactory* again = GetPluginFactory();
  EXPECT_EQ(again, factory);
  EXPECT_EQ(again->release(), 1u);

  // A second entry: only the last of the two exits ends the factory.
  ASSERT_TRUE(EnterModule(nullptr));
  EXPECT_TRUE(ExitModule());
  EXPECT_EQ(context.refs, 2u);
  LeaveModule();
  EXPECT_EQ(context.refs, 1u);

  ASSERT_TRUE(EnterModule(nullptr));
  entered = true;
  IPluginFactory* next = GetPluginFactory();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->addRef(), 3u) << "a new factory holds the module's reference and the caller's";
  next->release();
  ASSERT_EQ(next->countClasses(), 1);
  PClassInfo info;
  ASSERT_EQ(next->getClassInfo(0, &info), kResultOk);
  EXPECT_EQ(BytesOf(info.cid), ThisBuildsRow().bytes);
  EXPECT_EQ(next->release(), 1u);
}

// A host that keeps its reference past the module's exit keeps the factory alive with it.
TEST_F(Vst3Factory, AReferenceHeldPastTheExitEndsTheFactoryWhenReleased)
{
  tarvik::test::CountedHostContext context;
  IPluginFactory* factory = FactoryWithContext(context);
  ASSERT_NE(factory, nullptr);
  LeaveModule();
  EXPECT_EQ(context.refs, 2u);
  EXPECT_EQ(factory->countClasses(), 1);
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_EQ(context.refs, 1u);
}

TEST_F(Vst3Factory, ConcurrentFirstCallsShareOneFactory)
{
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<IPluginFactory*> factories(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back(
        [&, t]
        {
          waiting.fetch_sub(1);
          while (waiting.load() > 0)
          {
          }
          factories[t] = GetPluginFactory();
        });
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }
  for (IPluginFactory* factory : factories)
  {
    EXPECT_EQ(factory, factories[0]);
  }
  ASSERT_NE(factories[0], nullptr);
  EXPECT_EQ(factories[0]->countClasses(), 1);
  for (int t = kThreads; t > 0; --t)
  {
    EXPECT_EQ(factories[0]->release(), static_cast<uint32>(t)) << "the module's reference stays";
  }
}

// Hosts may get and release the factory from two threads at once. However the calls interleave, every
// call hands out the same live factory: one thread's release never ends it under the other's get.
TEST_F(Vst3Factory, TwoThreadsGettingAndReleasingShareOneLiveFactory)
{
  constexpr int kRounds = 100000;
  std::atomic<int> waiting{2};
  std::array<IPluginFactory*, 2> first{};
  std::array<int, 2> others{};
  std::array<int, 2> wrongClassCounts{};
  auto loop = [&](std::size_t t)
  {
    waiting.fetch_sub(1);
    while (waiting.load() > 0)
    {
    }
    for (int round = 0; round < kRounds; ++round)
    {
      IPluginFactory* factory = GetPluginFactory();
      if (factory == nullptr)
      {
        ++others[t];
        continue;
      }
      if (round == 0)
      {
        first[t] = factory;
      }
      others[t] += factory != first[t];
      wrongClassCounts[t] += factory->countClasses() != 1;
      factory->release();
    }
  };
  std::thread a(loop, 0);
  std::thread b(loop, 1);
  a.join();
  b.join();
  EXPECT_NE(first[0], nullptr);
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(gPluginFactory.load(), first[0]);
  for (std::size_t t = 0; t < 2; ++t)
  {
    EXPECT_EQ(others[t], 0) << "thread " << t << " got another factory or none";
    EXPECT_EQ(wrongClassCounts[t], 0) << "thread " << t;
  }
}
} // namespace
