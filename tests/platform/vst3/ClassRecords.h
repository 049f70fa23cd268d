#pragma once

// Reading a factory's class descriptions as a host does: a class is described three times (the basic,
// the extended and the UTF-16 record), and a host may read any of them, so they must agree.
//   const tarvik::test::ClassRecords records = tarvik::test::ReadClassRecords(factory3, 0);
//   EXPECT_EQ(tarvik::test::BytesOf(records.extended.cid), expectedBytes);

#include "platform/vst3/IPluginFactory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarvik::test
{

using IdBytes = std::array<std::uint8_t, 16>;

// The 16 bytes of an identifier as a record or an interface call carries them.
inline IdBytes BytesOf(const char* tuid)
{
  IdBytes bytes{};
  std::memcpy(bytes.data(), tuid, bytes.size());
  return bytes;
}

// An ASCII text widened the way a host compares UTF-16 fields with 8-bit ones.
inline std::u16string Widened(const char* text)
{
  const std::string narrow(text);
  return std::u16string(narrow.begin(), narrow.end());
}

struct ClassRecords
{
  Steinberg::PClassInfo basic;
  Steinberg::PClassInfo2 extended;
  Steinberg::PClassInfoW wide;
};

// Reads the three records of class index and checks that they describe the same class field by field
// (they only do when every field's offset is right on both sides).
inline ClassRecords ReadClassRecords(Steinberg::IPluginFactory3* factory, Steinberg::int32 index)
{
  ClassRecords r;
  EXPECT_EQ(factory->getClassInfo(index, &r.basic), Steinberg::kResultOk);
  EXPECT_EQ(factory->getClassInfo2(index, &r.extended), Steinberg::kResultOk);
  EXPECT_EQ(factory->getClassInfoUnicode(index, &r.wide), Steinberg::kResultOk);

  EXPECT_EQ(BytesOf(r.extended.cid), BytesOf(r.basic.cid));
  EXPECT_EQ(BytesOf(r.wide.cid), BytesOf(r.basic.cid));
  EXPECT_EQ(r.extended.cardinality, r.basic.cardinality);
  EXPECT_EQ(r.wide.cardinality, r.basic.cardinality);
  EXPECT_STREQ(r.extended.category, r.basic.category);
  EXPECT_STREQ(r.wide.category, r.basic.category);
  EXPECT_STREQ(r.extended.name, r.basic.name);
  EXPECT_EQ(std::u16string(r.wide.name), Widened(r.basic.name));
  EXPECT_EQ(r.wide.classFlags, r.extended.classFlags);
  EXPECT_STREQ(r.wide.subCategories, r.extended.subCategories);
  EXPECT_EQ(std::u16string(r.wide.vendor), Widened(r.extended.vendor));
  EXPECT_EQ(std::u16string(r.wide.version), Widened(r.extended.version));
  EXPECT_EQ(std::u16string(r.wide.sdkVersion), Widened(r.extended.sdkVersion));
  return r;
}

} // namespace tarvik::test
