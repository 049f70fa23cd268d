/*
 * Checks how FUID lays out its four 32-bit words in COM and non-COM byte order, and that the word
 * getters read them back. It also checks that equality looks at all sixteen bytes and that the
 * interface ids differ. Finally, it checks that the result-code constants match the binary
 * variant, which is decided from the build flavour alone.
 */
#include "platform/vst3/FUnknown.h"
#include "platform/vst3/IPluginBase.h"
#include "platform/vst3/IPluginFactory.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/platform/vst3/BinaryVariant.h"
#include "tests/platform/vst3/ClassRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using Steinberg::FUID;
using Steinberg::TuidOrder;
using Bytes = tarvik::test::IdBytes;
using tarvik::test::BytesOf;

struct WordsCase
{
  const char* what;
  std::uint32_t w1, w2, w3, w4;
  Bytes com;
  Bytes nonCom;
};

// In the first case, COM order stores w1 0x01234567 as 67 45 23 01. It stores w2 0x89ABCDEF as two
// little-endian halves, AB 89 EF CD. Non-COM order stores both words big-endian, and w3 and w4 are
// big-endian in both orders.
const WordsCase kWordsCases[] = {
    {"all bytes distinct",
     0x01234567,
     0x89ABCDEF,
     0x02468ACE,
     0x13579BDF,
     {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 0x02, 0x46, 0x8A, 0xCE, 0x13, 0x57, 0x9B, 0xDF},
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x02, 0x46, 0x8A, 0xCE, 0x13, 0x57, 0x9B, 0xDF}},
    {"root interface, the same in both orders",
     0x00000000,
     0x00000000,
     0xC0000000,
     0x00000046,
     {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46},
     {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
    {"high bits set everywhere",
     0xF2AEE70D,
     0x00DE4F4E,
     0x5461566B,
     0x65737A70,
     {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70},
     {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'T', 'a', 'V', 'k', 0x65, 0x73, 0x7A, 0x70}},
};

TEST(Fuid, LaysOutWordsInBothOrdersAndReadsThemBack)
{
  for (const WordsCase& c : kWordsCases)
  {
    SCOPED_TRACE(c.what);
    const FUID com = FUID::FromWords(c.w1, c.w2, c.w3, c.w4, TuidOrder::kCom);
    const FUID nonCom = FUID::FromWords(c.w1, c.w2, c.w3, c.w4, TuidOrder::kNonCom);
    EXPECT_EQ(BytesOf(com), c.com);
    EXPECT_EQ(BytesOf(nonCom), c.nonCom);
    // Only the first two words depend on the order, so only getLong1 and getLong2 take the order
    // as an argument.
    for (auto [uid, order] : {std::pair{com, TuidOrder::kCom}, std::pair{nonCom, TuidOrder::kNonCom}})
    {
      EXPECT_EQ(uid.getLong1(order), c.w1);
      EXPECT_EQ(uid.getLong2(order), c.w2);
      EXPECT_EQ(uid.getLong3(), c.w3);
      EXPECT_EQ(uid.getLong4(), c.w4);
    }
    // The word constructor uses the order of the module's binary variant.
    const Bytes& native = tarvik::test::kBuiltAsWindowsModule ? c.com : c.nonCom;
    EXPECT_EQ(BytesOf(FUID(c.w1, c.w2, c.w3, c.w4)), native);
  }
}

TEST(Fuid, ComOrderIsTheMemoryLayoutOfAWindowsGuid)
{
  // A Windows GUID: 32-bit, two 16-bit fields and eight bytes, stored little-endian (as on x86).
  struct Guid
  {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
  };
  static_assert(sizeof(Guid) == 16);
  // {7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F}, the factory interface.
  const Guid guid{0x7A4D811C, 0x5211, 0x4A1F, {0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}};
  Bytes expected{};
  // Copies the GUID's in-memory bytes, which are little-endian as on x86, as the expected layout.
  std::memcpy(expected.data(), &guid, sizeof(guid));
  EXPECT_EQ(BytesOf(FUID::FromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F, TuidOrder::kCom)),
            expected);
}

TEST(Fuid, ComparesAllSixteenBytesAndConvertsToTuid)
{
  const FUID a = FUID::FromWords(1, 2, 3, 4, TuidOrder::kNonCom);
  for (int byte = 0; byte < 16; ++byte)
  {
    FUID b = a;
    // Flips the lowest bit of one byte at a time. Both comparisons must notice a change in any of
    // the sixteen positions.
    b.data[byte] = static_cast<char>(b.data[byte] ^ 0x01);
    EXPECT_FALSE(a == b) << "byte " << byte;
    EXPECT_FALSE(Steinberg::FUnknownPrivate::iidEqual(a, b));
  }
  Steinberg::TUID raw{};
  a.toTUID(raw);
  // A round trip through a raw TUID keeps the identifier equal.
  EXPECT_TRUE(FUID::FromTUID(raw) == a);
  EXPECT_TRUE(a.isValid());
  EXPECT_FALSE(FUID().isValid());
}

TEST(Fuid, InterfaceIdentifiersAreDistinct)
{
  const FUID ids[] = {Steinberg::FUnknown::iid,
                      Steinberg::IPluginBase::iid,
                      Steinberg::IPluginFactory::iid,
                      Steinberg::IPluginFactory2::iid,
                      Steinberg::IPluginFactory3::iid,
                      Steinberg::Vst::IComponent::iid,
                      Steinberg::Vst::IAudioProcessor::iid,
                      Steinberg::Vst::IEditController::iid,
                      Steinberg::Vst::IComponentHandler::iid};
  // Compares every pair exactly once, so no two of the nine interface ids may be equal.
  for (std::size_t i = 0; i < std::size(ids); ++i)
  {
    for (std::size_t j = i + 1; j < std::size(ids); ++j)
    {
      EXPECT_FALSE(ids[i] == ids[j]) << i << " and " << j;
    }
  }
}

// Each result-code constant must equal the table chosen from the build flavour, HRESULT values on
// Windows and small integers elsewhere.
TEST(ResultCodes, MatchTheBinaryVariant)
{
  const auto& expected = tarvik::test::kExpectedResultCodes;
  EXPECT_EQ(Steinberg::kNoInterface, expected.noInterface);
  EXPECT_EQ(Steinberg::kResultOk, expected.resultOk);
  EXPECT_EQ(Steinberg::kResultTrue, expected.resultTrue);
  EXPECT_EQ(Steinberg::kResultFalse, expected.resultFalse);
  EXPECT_EQ(Steinberg::kInvalidArgument, expected.invalidArgument);
  EXPECT_EQ(Steinberg::kNotImplemented, expected.notImplemented);
  EXPECT_EQ(Steinberg::kInternalError, expected.internalError);
  EXPECT_EQ(Steinberg::kNotInitialized, expected.notInitialized);
  EXPECT_EQ(Steinberg::kOutOfMemory, expected.outOfMemory);
}
} // namespace
