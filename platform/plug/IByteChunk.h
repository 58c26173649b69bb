#pragma once
// A growable chunk of bytes that state is written to and read from. Values are stored
// little-endian whatever the machine, so a chunk means the same everywhere.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk
{
public:
  // Appends size bytes; returns the new size.
  int PutBytes(const void* data, int size)
  {
    if (size <= 0)
      return Size();
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
    return Size();
  }

  // Copies size bytes from startPos; returns the position after them, or -1 if the chunk
  // holds fewer (nothing is copied then).
  int GetBytes(void* data, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || startPos > Size() - size)
      return -1;
    std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }

  template <class T>
  int Put(const T* value)
  {
    static_assert(std::is_arithmetic_v<T>);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
      std::reverse(bytes, bytes + sizeof(T));
    return PutBytes(bytes, sizeof(T));
  }

  template <class T>
  int Get(T* value, int startPos) const
  {
    static_assert(std::is_arithmetic_v<T>);
    uint8_t bytes[sizeof(T)] = {};
    const int pos = GetBytes(bytes, sizeof(T), startPos);
    if (pos < 0)
      return -1;
    if constexpr (std::endian::native == std::endian::big)
      std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(value, bytes, sizeof(T));
    return pos;
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  void Resize(int size) { mBytes.resize(static_cast<size_t>(std::max(size, 0))); }
  void Clear() { mBytes.clear(); }
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
