#include "core/TarvikX8VBusCompressor.h"
#include "core/Vst3Factory.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/ModuleEntry.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/platform/vst3/ClassRecords.h"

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

// Every test starts and ends with no module factory, as a freshly loaded module has.
class Vst3Factory : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(gPluginFactory.load(), nullptr); }
  void TearDown() override { EXPECT_EQ(gPluginFactory.load(), nullptr); }

  static IPluginFactory3* AsFactory3(IPluginFactory* factory)
  {
    void* obj = nullptr;
    EXPECT_EQ(factory->queryInterface(IPluginFactory3::iid, &obj), kResultOk);
    return static_cast<IPluginFactory3*>(obj);
  }
};

TEST_F(Vst3Factory, EveryCallHandsOutTheSameFactoryWithOneMoreReference)
{
  IPluginFactory* first = GetPluginFactory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->addRef(), 2u);
  EXPECT_EQ(first->release(), 1u);
  IPluginFactory* second = GetPluginFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->addRef(), 3u);
  EXPECT_EQ(first->release(), 2u);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);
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
  EXPECT_EQ(factory->release(), 0u);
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

TEST_F(Vst3Factory, TheLastReleaseDestroysTheFactoryAndTheNextCallBuildsAnother)
{
  IPluginFactory* factory = GetPluginFactory();
  EXPECT_EQ(gPluginFactory.load(), factory);
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_EQ(gPluginFactory.load(), nullptr);

  IPluginFactory* again = GetPluginFactory();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->addRef(), 2u) << "a new factory starts with the caller's reference only";
  again->release();
  ASSERT_EQ(again->countClasses(), 1);
  PClassInfo info;
  ASSERT_EQ(again->getClassInfo(0, &info), kResultOk);
  EXPECT_EQ(BytesOf(info.cid), ThisBuildsRow().bytes);
  EXPECT_EQ(again->release(), 0u);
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
    EXPECT_EQ(factories[0]->release(), static_cast<uint32>(t - 1));
  }
}
} // namespace
