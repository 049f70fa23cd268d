// Loads VST3 bundles the way a Linux host does, through nothing but the module's exported functions and
// the interface declarations: this system's own bundles, and a third-party one that checks the
// declarations against code written elsewhere.

#include "platform/vst3/IPluginFactory.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/platform/vst3/ClassRecords.h"
#include "tests/platform/vst3/CountedHostContext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <string>

namespace
{
using namespace Steinberg;
using tarvik::test::BytesOf;
using Bytes = tarvik::test::IdBytes;

#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
#endif

// An interface identifier as a module of the given binary variant expects it.
template <class I> FUID IidIn(TuidOrder order)
{
  const FUID& native = I::iid;
  return FUID::FromWords(native.getLong1(), native.getLong2(), native.getLong3(), native.getLong4(), order);
}

// A loaded bundle: the shared library inside it, entered as Linux hosts enter it unless the test enters it
// itself.
class LoadedBundle
{
public:
  explicit LoadedBundle(const std::filesystem::path& bundle, bool enter = true)
  {
    const std::filesystem::path library =
        bundle / "Contents" / (std::string(kArchitecture) + "-linux") / (bundle.stem().string() + ".so");
    handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
      ADD_FAILURE() << "cannot load " << library << ": " << dlerror();
      return;
    }
    if (enter)
    {
      auto entry = reinterpret_cast<bool (*)(void*)>(Symbol("ModuleEntry"));
      entered = entry && entry(handle);
    }
  }

  ~LoadedBundle()
  {
    if (handle)
    {
      if (entered)
      {
        EXPECT_TRUE(reinterpret_cast<bool (*)()>(Symbol("ModuleExit"))());
      }
      dlclose(handle);
    }
  }

  LoadedBundle(const LoadedBundle&) = delete;
  LoadedBundle& operator=(const LoadedBundle&) = delete;

  bool Loaded() const { return handle != nullptr; }
  bool Entered() const { return entered; }
  void* Symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

  IPluginFactory* Factory() const
  {
    auto get = reinterpret_cast<GetFactoryProc>(Symbol("GetPluginFactory"));
    return get ? get() : nullptr;
  }

private:
  void* handle = nullptr;
  bool entered = false;
};

struct OwnBundle
{
  const char* flavour;
  const char* path;
  TuidOrder order;
  std::int32_t noInterface;
  std::array<const char*, 2> platformExports;
  std::array<const char*, 2> otherPlatformExports;
  Bytes classId;
};

const OwnBundle kOwnBundles[] = {
    {"Windows VST3",
     TARVIK_VST3_BUNDLE_WIN_VST3,
     TuidOrder::kCom,
     static_cast<std::int32_t>(0x80004002u),
     {"InitDll", "ExitDll"},
     {"bundleEntry", "bundleExit"},
     {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70}},
    {"macOS VST3",
     TARVIK_VST3_BUNDLE_MAC_VST3,
     TuidOrder::kNonCom,
     -1,
     {"bundleEntry", "bundleExit"},
     {"InitDll", "ExitDll"},
     {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70}},
};

TEST(Vst3ModuleHost, OwnBundlesExportExactlyTheirPlatformsEntryPoints)
{
  for (const OwnBundle& b : kOwnBundles)
  {
    SCOPED_TRACE(b.flavour);
    LoadedBundle bundle(b.path);
    ASSERT_TRUE(bundle.Loaded());
    EXPECT_TRUE(bundle.Entered());
    EXPECT_NE(bundle.Symbol("GetPluginFactory"), nullptr);
    for (const char* name : b.platformExports)
    {
      EXPECT_NE(bundle.Symbol(name), nullptr) << name;
    }
    // The platform's own entry and exit count alongside the Linux ones.
    auto platformEntry = reinterpret_cast<bool (*)(void*)>(bundle.Symbol("bundleEntry"));
    auto platformExit = reinterpret_cast<bool (*)()>(bundle.Symbol(b.platformExports[1]));
    if (b.order == TuidOrder::kCom)
    {
      EXPECT_TRUE(reinterpret_cast<bool (*)()>(bundle.Symbol("InitDll"))());
    }
    else
    {
      ASSERT_NE(platformEntry, nullptr);
      EXPECT_TRUE(platformEntry(nullptr));
    }
    ASSERT_NE(platformExit, nullptr);
    EXPECT_TRUE(platformExit());
    for (const char* name : b.otherPlatformExports)
    {
      EXPECT_EQ(bundle.Symbol(name), nullptr) << name;
    }
    // The module's own code stays private.
    EXPECT_EQ(bundle.Symbol("_Z18CreateVst3InstancePv"), nullptr);
    EXPECT_EQ(bundle.Symbol("_ZN9Steinberg14gPluginFactoryE"), nullptr);
  }
}

TEST(Vst3ModuleHost, OwnBundlesDescribeAndCreateThePlugin)
{
  for (const OwnBundle& b : kOwnBundles)
  {
    SCOPED_TRACE(b.flavour);
    LoadedBundle bundle(b.path);
    IPluginFactory* factory = bundle.Factory();
    ASSERT_NE(factory, nullptr);

    PFactoryInfo factoryInfo;
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), 0);
    EXPECT_STREQ(factoryInfo.vendor, "Tarvik");
    EXPECT_EQ(factoryInfo.flags, 16);
    ASSERT_EQ(factory->countClasses(), 1);

    // Interfaces are asked for with identifiers in the module's byte order; the other order is refused.
    const TuidOrder otherOrder = b.order == TuidOrder::kCom ? TuidOrder::kNonCom : TuidOrder::kCom;
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->queryInterface(IidIn<IPluginFactory2>(otherOrder), &obj), b.noInterface);
    EXPECT_EQ(obj, nullptr);
    void* factory3Obj = nullptr;
    ASSERT_EQ(factory->queryInterface(IidIn<IPluginFactory3>(b.order), &factory3Obj), 0);
    auto* factory3 = static_cast<IPluginFactory3*>(factory3Obj);
    // The bundle carries the class that the flavour's factory describes, in the module's byte order.
    const PClassInfo info = tarvik::test::ReadClassRecords(factory3, 0).basic;
    EXPECT_EQ(BytesOf(info.cid), b.classId);
    EXPECT_STREQ(info.name, "TarvikX8VBusCompressor");

    void* componentObj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IidIn<Vst::IComponent>(b.order), &componentObj), 0);
    auto* component = static_cast<Vst::IComponent*>(componentObj);
    void* controllerObj = nullptr;
    ASSERT_EQ(component->queryInterface(IidIn<Vst::IEditController>(b.order), &controllerObj), 0);
    auto* controller = static_cast<Vst::IEditController*>(controllerObj);
    // A single-component plug-in is initialised through both sides; the second call finds it done.
    EXPECT_EQ(component->initialize(nullptr), 0);
    EXPECT_EQ(controller->initialize(nullptr), 1);
    EXPECT_EQ(controller->terminate(), 0);
    EXPECT_EQ(controller->release(), 1u);
    EXPECT_EQ(component->release(), 0u);

    EXPECT_EQ(factory3->release(), 2u);
    EXPECT_EQ(factory->release(), 1u) << "the module holds its factory until its exit";
  }
}

// The hosts' releases never end a bundle's factory while its module is entered; the module's last exit
// does, through the Linux exit and through its platform's own. The factory's host context shows whether
// it still lives.
TEST(Vst3ModuleHost, OwnBundlesEndTheirFactoryAtTheModulesLastExit)
{
  for (const OwnBundle& b : kOwnBundles)
  {
    for (const std::array<const char*, 2>& exports :
         {b.platformExports, std::array<const char*, 2>{"ModuleEntry", "ModuleExit"}})
    {
      SCOPED_TRACE(std::string(b.flavour) + ", " + exports[1]);
      LoadedBundle bundle(b.path, false);
      ASSERT_TRUE(bundle.Loaded());
      void* entry = bundle.Symbol(exports[0]);
      auto exit = reinterpret_cast<bool (*)()>(bundle.Symbol(exports[1]));
      ASSERT_NE(entry, nullptr);
      ASSERT_NE(exit, nullptr);
      // Only the Windows entry takes no argument.
      ASSERT_TRUE(std::string(exports[0]) == "InitDll" ? reinterpret_cast<bool (*)()>(entry)()
                                                       : reinterpret_cast<bool (*)(void*)>(entry)(nullptr));

      IPluginFactory* factory = bundle.Factory();
      ASSERT_NE(factory, nullptr);
      void* factory3Obj = nullptr;
      ASSERT_EQ(factory->queryInterface(IidIn<IPluginFactory3>(b.order), &factory3Obj), 0);
      auto* factory3 = static_cast<IPluginFactory3*>(factory3Obj);
      tarvik::test::CountedHostContext context;
      ASSERT_EQ(factory3->setHostContext(&context), 0);
      factory3->release();
      factory->release();
      EXPECT_EQ(context.refs, 2u) << "the host's last release ended the factory";
      EXPECT_EQ(bundle.Factory(), factory) << "later calls hand out the same factory";
      factory->release();

      EXPECT_TRUE(exit());
      EXPECT_EQ(context.refs, 1u) << "the module's exit left its factory alive";
    }
  }
}

// The third-party bundle: what its factory reports is known from its package (maker, home page and
// plug-in name in its descriptions; an audio class and a separate controller class).
TEST(Vst3ModuleHost, ReadsAThirdPartyBundle)
{
  const std::filesystem::path path = TARVIK_THIRD_PARTY_VST3_BUNDLE;
  if (!std::filesystem::exists(path))
  {
    GTEST_SKIP() << path << " is missing; scripts/install-deps installs it";
  }
  LoadedBundle bundle(path);
  ASSERT_TRUE(bundle.Loaded());
  EXPECT_TRUE(bundle.Entered());
  IPluginFactory* factory = bundle.Factory();
  ASSERT_NE(factory, nullptr);

  PFactoryInfo factoryInfo;
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Damien Zammit");
  EXPECT_STREQ(factoryInfo.url, "http://www.zamaudio.com");

  void* factory3Obj = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &factory3Obj), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(factory3Obj);

  struct ExpectedClass
  {
    const char* category;
    FUID interfaceId;
  };
  const ExpectedClass expected[] = {{"Audio Module Class", Vst::IComponent::iid},
                                    {"Component Controller Class", Vst::IEditController::iid}};
  ASSERT_EQ(factory->countClasses(), 2);
  for (int32 index = 0; index < 2; ++index)
  {
    SCOPED_TRACE(expected[index].category);
    // The three records agree field by field, which they only do when every offset is right.
    const tarvik::test::ClassRecords records = tarvik::test::ReadClassRecords(factory3, index);
    const PClassInfo& info = records.basic;
    EXPECT_STREQ(info.category, expected[index].category);
    EXPECT_STREQ(info.name, "ZamCompX2");
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(records.extended.subCategories, "Fx|Dynamics|Stereo");
    EXPECT_STREQ(records.extended.vendor, "Damien Zammit");
    const std::string version = records.extended.version;
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;

    // Each class is created through the interface of its category.
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, expected[index].interfaceId, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    if (index == 0)
    {
      void* processor = nullptr;
      ASSERT_EQ(static_cast<FUnknown*>(obj)->queryInterface(Vst::IAudioProcessor::iid, &processor),
                kResultOk);
      static_cast<FUnknown*>(processor)->release();
    }
    EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
  }
  factory3->release();
  factory->release();
}
} // namespace
