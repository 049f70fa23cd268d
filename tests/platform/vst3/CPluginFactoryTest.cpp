/*
 * Tests the VST3 plug-in factory against a host's view of it. Each test's fixture creates one
 * factory holding one reference and releases it at the end. It then checks that every
 * CountedObject the test made has been destroyed. The tests cover the factory's info and class
 * records, how registration and lookups refuse bad input, how createInstance reports each kind of
 * failure, the factory's own interfaces and reference count, and what its last release does to the
 * module's factory pointer and the host context.
 */
#include "platform/vst3/CPluginFactory.h"
#include "tests/platform/vst3/BinaryVariant.h"
#include "tests/platform/vst3/ClassRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace
{
using namespace Steinberg;
namespace test = tarvik::test;

// An object that counts its lives, with its own reference count and one extra interface.
class ITestInterface : public FUnknown
{
public:
  // The interface id the test objects answer to, which the factory itself must refuse.
  static constexpr FUID iid{0x11111111, 0x22222222, 0x33333333, 0x44444444};
};

// The number of CountedObjects alive now. It is shared by every test, so SetUp sets it to zero and
// TearDown expects it back at zero.
int liveObjects = 0;

class CountedObject : public ITestInterface
{
public:
  CountedObject() { ++liveObjects; }
  virtual ~CountedObject() { --liveObjects; }

  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
  {
    *obj = nullptr;
    // Answers only FUnknown and ITestInterface with this object. For any other id, *obj stays null
    // and the call returns kNoInterface.
    if (QueryInterfaceAs<FUnknown>(interfaceId, this, obj) ||
        QueryInterfaceAs<ITestInterface>(interfaceId, this, obj))
    {
      return kResultOk;
    }
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  // Deletes the object when the count falls to zero, so the caller's last release ends the object.
  uint32 PLUGIN_API release() override
  {
    const uint32 left = --refs;
    if (left == 0)
    {
      delete this;
    }
    return left;
  }

  uint32 refs = 1;
};

// One create function for each outcome of createInstance: a live object, a null result, bad_alloc,
// some other exception, and one that records the context it was given.
FUnknown* CreateCounted(void*)
{
  return new CountedObject;
}
FUnknown* CreateNothing(void*)
{
  return nullptr;
}
FUnknown* CreateOutOfMemory(void*)
{
  throw std::bad_alloc();
}
FUnknown* CreateFailing(void*)
{
  throw std::runtime_error("construction failed");
}
void* lastContext = nullptr;
FUnknown* CreateRememberingContext(void* context)
{
  lastContext = context;
  return new CountedObject;
}

constexpr FUID kClassA{0xA0A0A0A0, 1, 2, 3};
constexpr FUID kClassB{0xB0B0B0B0, 1, 2, 3};

PClassInfo2 ClassInfo(const FUID& cid, const char* name)
{
  return PClassInfo2(cid, PClassInfo::kManyInstances, "Audio Module Class", name, 2, "Fx|Dynamics", "",
                     "1.0.1", "VST 3.7.12");
}

// The factory is created with one reference, like a module hands it to a host.
class FactoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Reset here so that a count left over from an earlier failed test does not carry into this
    // one.
    liveObjects = 0;
    factory = new CPluginFactory(
        PFactoryInfo("Vendor", "https://vendor.invalid", "mail@vendor.invalid", PFactoryInfo::kUnicode));
  }
  void TearDown() override
  {
    if (factory)
    {
      // Drops the fixture's own reference. A test that already released the factory sets the
      // pointer to null, so this release does not run twice.
      factory->release();
    }
    EXPECT_EQ(liveObjects, 0);
  }

  CPluginFactory* factory = nullptr;
  // The result codes expected for the flavour this binary was built as, on Windows or on POSIX.
  const test::ResultCodes& codes = tarvik::test::kExpectedResultCodes;
};
TEST_F(FactoryTest, ReportsItsFactoryInformation)
{
  PFactoryInfo info;
  // Fills the record with non-zero bytes first, so a field that getFactoryInfo leaves unwritten
  // cannot pass the checks by accident.
  std::memset(static_cast<void*>(&info), 0x7F, sizeof(info));
  ASSERT_EQ(factory->getFactoryInfo(&info), codes.resultOk);
  EXPECT_STREQ(info.vendor, "Vendor");
  EXPECT_STREQ(info.url, "https://vendor.invalid");
  EXPECT_STREQ(info.email, "mail@vendor.invalid");
  // This is the kUnicode flag given in SetUp, read back as its numeric value.
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(factory->getFactoryInfo(nullptr), codes.invalidArgument);
}

TEST_F(FactoryTest, DescribesEachClassAsRegisteredInAllThreeForms)
{
  const PClassInfo2 a = ClassInfo(kClassA, "Alpha");
  ASSERT_TRUE(factory->registerClass(&a, CreateCounted));
  const PClassInfo b(kClassB, 1, "Component Controller Class", "Beta");
  ASSERT_TRUE(factory->registerClass(&b, CreateCounted));
  ASSERT_EQ(factory->countClasses(), 2);

  const test::ClassRecords first = test::ReadClassRecords(factory, 0);
  EXPECT_STREQ(first.basic.name, "Alpha");
  // The extended record registered for Alpha must come back exactly as given, including padding
  // and unused bytes.
  EXPECT_EQ(std::memcmp(&first.extended, &a, sizeof(a)), 0) << "the record comes back byte for byte";

  // A class registered with the basic record has empty extended fields.
  const test::ClassRecords second = test::ReadClassRecords(factory, 1);
  EXPECT_EQ(std::memcmp(&second.basic, &b, sizeof(b)), 0) << "the record comes back byte for byte";
  EXPECT_EQ(second.extended.classFlags, 0u);
  EXPECT_STREQ(second.extended.subCategories, "");
  EXPECT_STREQ(second.extended.version, "");
}

TEST_F(FactoryTest, RefusesBadIndicesRecordsAndDuplicates)
{
  const PClassInfo2 a = ClassInfo(kClassA, "Alpha");
  // The cast picks the PClassInfo2 overload of registerClass, so a null extended record is refused
  // rather than the basic one.
  EXPECT_FALSE(factory->registerClass(static_cast<const PClassInfo2*>(nullptr), CreateCounted));
  EXPECT_FALSE(factory->registerClass(&a, nullptr));
  ASSERT_TRUE(factory->registerClass(&a, CreateCounted));
  const PClassInfo2 sameId = ClassInfo(kClassA, "Other");
  // A second registration under kClassA is refused, whatever its name, and the count stays at one.
  EXPECT_FALSE(factory->registerClass(&sameId, CreateCounted));
  EXPECT_EQ(factory->countClasses(), 1);
  EXPECT_TRUE(factory->isClassRegistered(kClassA));
  EXPECT_FALSE(factory->isClassRegistered(kClassB));

  PClassInfo info1;
  PClassInfo2 info2;
  PClassInfoW infoW;
  // Checks indices below zero, exactly one past the single class, and the largest int32. Each of
  // the three record getters must refuse all of them.
  for (int32 index : {-1, 1, 0x7FFFFFFF})
  {
    EXPECT_EQ(factory->getClassInfo(index, &info1), codes.invalidArgument) << index;
    EXPECT_EQ(factory->getClassInfo2(index, &info2), codes.invalidArgument) << index;
    EXPECT_EQ(factory->getClassInfoUnicode(index, &infoW), codes.invalidArgument) << index;
  }
  EXPECT_EQ(factory->getClassInfo(0, nullptr), codes.invalidArgument);
  EXPECT_EQ(factory->getClassInfo2(0, nullptr), codes.invalidArgument);
  EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), codes.invalidArgument);

  factory->removeAllClasses();
  EXPECT_EQ(factory->countClasses(), 0);
}

TEST_F(FactoryTest, TerminatesTextsOfFullFields)
{
  PClassInfo2 full = ClassInfo(kClassA, "Alpha");
  // Fills name and version to their full size with no terminator. The getter must cut each field
  // to one character short of its size and end it with a terminator.
  std::memset(full.name, 'n', sizeof(full.name));
  std::memset(full.version, 'v', sizeof(full.version));
  ASSERT_TRUE(factory->registerClass(&full, CreateCounted));
  PClassInfo2 info2;
  ASSERT_EQ(factory->getClassInfo2(0, &info2), codes.resultOk);
  EXPECT_EQ(std::string(info2.name), std::string(sizeof(info2.name) - 1, 'n'));
  EXPECT_EQ(std::string(info2.version), std::string(sizeof(info2.version) - 1, 'v'));
  PClassInfoW infoW;
  ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), codes.resultOk);
  // The UTF-16 name has the same length as the 8-bit one, so sizeof(info2.name) - 1 also gives the
  // expected wide length.
  EXPECT_EQ(std::u16string(infoW.name), std::u16string(sizeof(info2.name) - 1, u'n'));
}

TEST_F(FactoryTest, CreatesIndependentInstancesHandingOutTheAskedInterface)
{
  const PClassInfo2 a = ClassInfo(kClassA, "Alpha");
  int context = 0;
  // The third argument is the context that the factory passes to the create function on each
  // createInstance call.
  ASSERT_TRUE(factory->registerClass(&a, CreateRememberingContext, &context));

  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->createInstance(kClassA, ITestInterface::iid, &first), codes.resultOk);
  ASSERT_EQ(factory->createInstance(kClassA, FUnknown::iid, &second), codes.resultOk);
  EXPECT_EQ(lastContext, &context);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Two calls make two separate objects, even when asked for different interfaces.
  EXPECT_NE(first, second);
  EXPECT_EQ(liveObjects, 2);
  // The caller holds the only reference.
  EXPECT_EQ(static_cast<CountedObject*>(static_cast<ITestInterface*>(first))->refs, 1u);
  // Each release returns 0, so the caller's one reference was the only one and the object ends at
  // once.
  EXPECT_EQ(static_cast<FUnknown*>(first)->release(), 0u);
  EXPECT_EQ(static_cast<FUnknown*>(second)->release(), 0u);
  EXPECT_EQ(liveObjects, 0);
}

TEST_F(FactoryTest, ReportsCreationFailuresWithoutLeavingObjects)
{
  struct Case
  {
    const char* what;
    FUID cid;
    CreateInstanceFunction create;
    FUID interfaceId;
    std::int32_t expected;
  };
  const FUID unknownInterface{0x99999999, 0, 0, 1};
  const test::ResultCodes& c = codes;
  // A missing class or interface maps to noInterface. A null result and bad_alloc both map to
  // outOfMemory, and any other exception maps to internalError.
  const Case cases[] = {
      {"unknown class", kClassB, CreateCounted, FUnknown::iid, c.noInterface},
      {"interface the object lacks", kClassA, CreateCounted, unknownInterface, c.noInterface},
      {"create function returns nothing", kClassA, CreateNothing, FUnknown::iid, c.outOfMemory},
      {"allocation fails", kClassA, CreateOutOfMemory, FUnknown::iid, c.outOfMemory},
      {"constructor throws", kClassA, CreateFailing, FUnknown::iid, c.internalError},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    // Starts each case from an empty factory, so kClassA can be registered again with this case's
    // create function.
    factory->removeAllClasses();
    const PClassInfo2 a = ClassInfo(kClassA, "Alpha");
    ASSERT_TRUE(factory->registerClass(&a, k.create));
    // Pre-set to a non-null value, so the check below shows that a failed call clears the out
    // pointer.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(k.cid, k.interfaceId, &obj), k.expected);
    EXPECT_EQ(obj, nullptr);
    // In the "interface the object lacks" case an object was created, so the factory must have
    // released it.
    EXPECT_EQ(liveObjects, 0);
  }
  void* obj = nullptr;
  EXPECT_EQ(factory->createInstance(kClassA, FUnknown::iid, nullptr), c.invalidArgument);
  EXPECT_EQ(factory->createInstance(nullptr, FUnknown::iid, &obj), c.invalidArgument);
  EXPECT_EQ(factory->createInstance(kClassA, nullptr, &obj), c.invalidArgument);
}

TEST_F(FactoryTest, AnswersEveryFactoryInterfaceWithItselfAndCountsReferences)
{
  const FUID interfaces[] = {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid};
  for (const FUID& interfaceId : interfaces)
  {
    void* obj = nullptr;
    ASSERT_EQ(factory->queryInterface(interfaceId, &obj), codes.resultOk);
    // All four share the factory's single vtable chain, so each is the object's address.
    EXPECT_EQ(obj, static_cast<IPluginFactory3*>(factory));
  }
  // Starts at one reference from SetUp. The four successful queries raise it to 5, and this addRef
  // gives 6.
  EXPECT_EQ(factory->addRef(), 6u);
  void* obj = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->queryInterface(ITestInterface::iid, &obj), codes.noInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->queryInterface(FUnknown::iid, nullptr), codes.invalidArgument);
  // Releases back down to 1, leaving the fixture's reference for TearDown.
  for (uint32 expected = 5; expected >= 1; --expected)
  {
    EXPECT_EQ(factory->release(), expected);
  }
}

TEST_F(FactoryTest, LastReleaseDestroysItClearsTheModuleFactoryAndReleasesTheHostContext)
{
  auto* hostContext = new CountedObject;
  ASSERT_EQ(factory->setHostContext(hostContext), codes.resultOk);
  // The factory holds one reference to the host context on top of the test's one.
  EXPECT_EQ(hostContext->refs, 2u);
  gPluginFactory = factory;

  // Another factory's end leaves the module's factory alone.
  (new CPluginFactory(PFactoryInfo()))->release();
  EXPECT_EQ(gPluginFactory.load(), factory);

  // The last release destroys the factory. It clears gPluginFactory because that pointed at this
  // factory, and it releases the host context once.
  EXPECT_EQ(factory->release(), 0u);
  // Prevents TearDown from releasing a factory that is already destroyed.
  factory = nullptr;
  EXPECT_EQ(gPluginFactory.load(), nullptr);
  EXPECT_EQ(hostContext->refs, 1u);
  // Drops the test's own reference, which deletes the host context so that liveObjects returns to
  // zero.
  hostContext->release();
}
} // namespace
