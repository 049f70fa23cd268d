/*
 * The factory comes in three interface generations, each derived from the one before.
 * IPluginFactory reports module facts through PFactoryInfo, counts classes, describes them through
 * PClassInfo and creates instances. IPluginFactory2 adds PClassInfo2, which carries flags,
 * subcategories, vendor and versions. IPluginFactory3 adds the UTF-16 PClassInfoW and a host
 * context. The static_asserts at the end fix each record's size and field offsets, which the host
 * reads by position.
 */
#pragma once

// The factory a VST 3 module hands its host, and the records through which it describes itself and
// its classes. Record layouts are part of the binary interface: fixed-size character fields, natural
// alignment, no padding beyond it (checked below).

#include "platform/vst3/FUnknown.h"

#include <cstddef>

namespace Steinberg
{
struct PFactoryInfo
{
  // Each value is a single bit, and several are OR-ed together into PFactoryInfo::flags.
  enum FactoryFlags : int32
  {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    // The host should read the class information through IPluginFactory3.
    kUnicode = 1 << 4,
  };

  // Each size counts the terminating zero, because CopyText always keeps the last byte zero.
  static constexpr int kURLSize = 256;
  static constexpr int kEmailSize = 128;
  static constexpr int kNameSize = 64;

  // Zero-initialised members make a default record hold empty texts and no flags.
  PFactoryInfo() = default;
  PFactoryInfo(const char8* vendor, const char8* url, const char8* email, int32 flags);

  char8 vendor[kNameSize]{};
  char8 url[kURLSize]{};
  char8 email[kEmailSize]{};
  int32 flags = kNoFlags;
};

struct PClassInfo
{
  enum ClassCardinality : int32
  {
    // This is the largest int32; an ordinary count states a limit on the number of instances
    // instead.
    kManyInstances = 0x7FFFFFFF,
  };

  static constexpr int kCategorySize = 32;
  static constexpr int kNameSize = 64;

  PClassInfo() = default;
  PClassInfo(const TUID cid, int32 cardinality, const char8* category, const char8* name);

  TUID cid{};
  // A default record has a cardinality of 0 until a constructor sets it.
  int32 cardinality = 0;
  char8 category[kCategorySize]{};
  char8 name[kNameSize]{};
};

struct PClassInfo2
{
  static constexpr int kVendorSize = 64;
  static constexpr int kVersionSize = 64;
  static constexpr int kSubCategoriesSize = 128;

  PClassInfo2() = default;
  PClassInfo2(const TUID cid, int32 cardinality, const char8* category, const char8* name, int32 classFlags,
              const char8* subCategories, const char8* vendor, const char8* version, const char8* sdkVersion);

  TUID cid{};
  int32 cardinality = 0;
  // The first four fields repeat PClassInfo's layout, so both share the same offsets up to name
  // (52).
  char8 category[PClassInfo::kCategorySize]{};
  char8 name[PClassInfo::kNameSize]{};
  // It is uint32 here, while PFactoryInfo::flags is int32; the PClassInfo2 constructor casts its
  // int32 argument.
  uint32 classFlags = 0;
  char8 subCategories[kSubCategoriesSize]{};
  char8 vendor[kVendorSize]{};
  char8 version[kVersionSize]{};
  char8 sdkVersion[kVersionSize]{};
};

struct PClassInfoW
{
  static constexpr int kVendorSize = 64;
  static constexpr int kVersionSize = 64;
  static constexpr int kSubCategoriesSize = 128;

  PClassInfoW() = default;
  // The same class described with UTF-16 texts; the 8-bit texts are read as UTF-8.
  explicit PClassInfoW(const PClassInfo2& info);

  // The offsets match PClassInfo2 up to name. Because name holds char16, every later field sits 64
  // bytes further on (classFlags 116 becomes 180).
  TUID cid{};
  int32 cardinality = 0;
  char8 category[PClassInfo::kCategorySize]{};
  // It holds 64 UTF-16 units, so a character outside the Basic Multilingual Plane takes two of
  // them.
  char16 name[PClassInfo::kNameSize]{};
  uint32 classFlags = 0;
  char8 subCategories[kSubCategoriesSize]{};
  char16 vendor[kVendorSize]{};
  char16 version[kVersionSize]{};
  char16 sdkVersion[kVersionSize]{};
};

// Main thread, for every method of the factory interfaces.
class IPluginFactory : public FUnknown
{
public:
  // The caller owns the record; the factory fills it in place.
  virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 PLUGIN_API countClasses() = 0;
  virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** obj) = 0;

  static constexpr FUID iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};
};

class IPluginFactory2 : public IPluginFactory
{
public:
  virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

  static constexpr FUID iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};
};

class IPluginFactory3 : public IPluginFactory2
{
public:
  virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;

  static constexpr FUID iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
};

// The signature of the module export through which a host finds the factory.
using GetFactoryProc = IPluginFactory*(PLUGIN_API*)();

// 64 + 256 + 128 bytes of text, then a 4-byte int32 at 448: 452 bytes in total, with no padding.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

// 16 + 4 + 32 + 64 = 116; every field after cid needs at most 4-byte alignment, so nothing is
// inserted.
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// The first 116 bytes are as in PClassInfo. Then come classFlags (4 bytes), subCategories (128)
// and three 64-byte texts, for 440 bytes in total.
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// name takes 64 × 2 = 128 bytes, reaching 180. Then classFlags (4), subCategories (128) and three
// 128-byte UTF-16 texts follow: 184 + 128 + 3 × 128 = 696.
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);
} // namespace Steinberg
