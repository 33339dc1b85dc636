// Loads of binary FBX numbers from unaligned bytes, in the file's byte order.
// Every multi-byte read of the binary format goes through these (memcpy,
// never a cast pointer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbx {

// Header byte 22: 0 little-endian, 1 big-endian (every number after the header).
enum class ByteOrder : std::uint8_t { Little = 0, Big = 1 };

// Turns `count` values of `size` bytes each into this machine's order, in
// place. x86 and ARM in little-endian mode: little-endian bytes already are.
inline void toNativeOrder(void* data, std::size_t count, std::size_t size, ByteOrder order) {
    if (order == ByteOrder::Little || size < 2) return;
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (std::size_t k = 0; k < count; ++k, bytes += size)
        for (std::size_t i = 0; i < size / 2; ++i) {
            const std::uint8_t b = bytes[i];
            bytes[i] = bytes[size - 1 - i];
            bytes[size - 1 - i] = b;
        }
}

template <typename T>
inline T load(const std::uint8_t* p, ByteOrder order) {
    static_assert(sizeof(T) <= 8, "scalars only");
    T value;
    std::memcpy(&value, p, sizeof(T));
    toNativeOrder(&value, 1, sizeof(T), order);
    return value;
}

}  // namespace fbx
