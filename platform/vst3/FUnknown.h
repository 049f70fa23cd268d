#pragma once

// The root interface of the VST 3 binary interface and the identifier type its interfaces carry.

#include "platform/vst3/FTypes.h"

#include <atomic>
#include <cstring>

namespace Steinberg
{
// How the four 32-bit words of an identifier are laid out in its 16 bytes.
enum class TuidOrder
{
  // COM GUID layout: word 1 little-endian, then the two halves of word 2 each little-endian
  // (upper half first), then words 3 and 4 most significant byte first.
  kCom,
  // Every word most significant byte first.
  kNonCom,
};

inline constexpr TuidOrder kPlatformTuidOrder = kComCompatible ? TuidOrder::kCom : TuidOrder::kNonCom;

// A 16-byte class or interface identifier built from four words. It converts to the byte pointer
// that the interface methods take, so `IPluginFactory::iid` can be passed where a TUID is expected.
class FUID
{
public:
  constexpr FUID() = default;

  // The words laid out in this module's binary variant.
  constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
      : FUID(FromWords(l1, l2, l3, l4, kPlatformTuidOrder))
  {
  }

  static constexpr FUID FromWords(uint32 l1, uint32 l2, uint32 l3, uint32 l4, TuidOrder order)
  {
    FUID uid;
    if (order == TuidOrder::kCom)
    {
      uid.PutLittleEndian(0, l1);
      uid.PutLittleEndian(4, l2 >> 16, 2);
      uid.PutLittleEndian(6, l2 & 0xFFFFu, 2);
    }
    else
    {
      uid.PutBigEndian(0, l1);
      uid.PutBigEndian(4, l2);
    }
    uid.PutBigEndian(8, l3);
    uid.PutBigEndian(12, l4);
    return uid;
  }

  static FUID FromTUID(const TUID uid)
  {
    FUID result;
    std::memcpy(result.data, uid, sizeof(TUID));
    return result;
  }

  void toTUID(TUID result) const { std::memcpy(result, data, sizeof(TUID)); }

  // The words back from the bytes, read in the given layout.
  constexpr uint32 getLong1(TuidOrder order = kPlatformTuidOrder) const
  {
    return order == TuidOrder::kCom ? GetLittleEndian(0, 4) : GetBigEndian(0);
  }
  constexpr uint32 getLong2(TuidOrder order = kPlatformTuidOrder) const
  {
    return order == TuidOrder::kCom ? (GetLittleEndian(4, 2) << 16) | GetLittleEndian(6, 2) : GetBigEndian(4);
  }
  constexpr uint32 getLong3() const { return GetBigEndian(8); }
  constexpr uint32 getLong4() const { return GetBigEndian(12); }

  constexpr bool isValid() const
  {
    for (char8 byte : data)
    {
      if (byte != 0)
      {
        return true;
      }
    }
    return false;
  }

  constexpr operator const char8*() const { return data; }

  friend constexpr bool operator==(const FUID& a, const FUID& b)
  {
    for (int i = 0; i < 16; ++i)
    {
      if (a.data[i] != b.data[i])
      {
        return false;
      }
    }
    return true;
  }

  TUID data{};

private:
  constexpr void PutBigEndian(int at, uint32 word)
  {
    for (int i = 0; i < 4; ++i)
    {
      data[at + i] = static_cast<char8>(static_cast<uint8>(word >> (8 * (3 - i))));
    }
  }

  constexpr void PutLittleEndian(int at, uint32 word, int byteCount = 4)
  {
    for (int i = 0; i < byteCount; ++i)
    {
      data[at + i] = static_cast<char8>(static_cast<uint8>(word >> (8 * i)));
    }
  }

  constexpr uint32 GetBigEndian(int at) const
  {
    uint32 word = 0;
    for (int i = 0; i < 4; ++i)
    {
      word = (word << 8) | static_cast<uint8>(data[at + i]);
    }
    return word;
  }

  constexpr uint32 GetLittleEndian(int at, int byteCount) const
  {
    uint32 word = 0;
    for (int i = byteCount - 1; i >= 0; --i)
    {
      word = (word << 8) | static_cast<uint8>(data[at + i]);
    }
    return word;
  }
};

static_assert(sizeof(FUID) == sizeof(TUID));

namespace FUnknownPrivate
{
inline bool iidEqual(const void* iid1, const void* iid2)
{
  return std::memcmp(iid1, iid2, sizeof(TUID)) == 0;
}
} // namespace FUnknownPrivate

// Every interface derives from FUnknown. Interfaces declare no destructor: hosts never delete through
// them, and a virtual destructor would shift the slots that hosts call.
class FUnknown
{
public:
  // Any thread.
  virtual tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) = 0;
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;

  static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

// Hands out `object` as the interface `I` when `interfaceId` names I: adds the reference the caller owns.
template <class I> bool QueryInterfaceAs(const TUID interfaceId, I* object, void** obj)
{
  if (!FUnknownPrivate::iidEqual(interfaceId, I::iid))
  {
    return false;
  }
  object->addRef();
  *obj = object;
  return true;
}
// The reference count that an object shared by its interfaces keeps: it starts at the creator's one
// reference, and Release tells the owner when the last one is gone so that it can delete itself.
class AtomicRefCount
{
public:
  uint32 AddRef() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The references left; 0 means the caller must destroy the object.
  uint32 Release() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
  std::atomic<uint32> count{1};
};

} // namespace Steinberg
