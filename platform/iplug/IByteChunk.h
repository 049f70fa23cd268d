#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug
{

// A growable run of bytes: the host state, a preset slot's state. Values are stored in the machine's
// byte order, which is little-endian on every platform the plug-in ships for.
class IByteChunk
{
public:
  int Size() const { return static_cast<int>(bytes.size()); }
  void Resize(int newSize) { bytes.resize(newSize > 0 ? static_cast<std::size_t>(newSize) : 0u); }
  void Clear() { bytes.clear(); }
  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Data() const { return bytes.data(); }

  // Appends size bytes; returns the new size.
  int PutBytes(const void* data, int size)
  {
    if (size <= 0)
      return Size();
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    return Size();
  }

  // Copies size bytes from startPos; returns the position after them, or -1 when they are not all there.
  int GetBytes(void* out, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || static_cast<int64_t>(startPos) + size > Size())
      return -1;
    std::memcpy(out, bytes.data() + startPos, static_cast<std::size_t>(size));
    return startPos + size;
  }

  template <typename T> int Put(const T& value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(&value, static_cast<int>(sizeof(T)));
  }

  template <typename T> int Get(T* out, int startPos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(out, static_cast<int>(sizeof(T)), startPos);
  }

private:
  std::vector<uint8_t> bytes;
};

} // namespace iplug
