// Little-endian loads from unaligned bytes. Every multi-byte read of the
// binary format goes through these (memcpy, never a cast pointer).
#pragma once

#include <cstdint>
#include <cstring>

namespace fbx {

template <typename T>
inline T loadLittleEndian(const std::uint8_t* p) {
    static_assert(sizeof(T) <= 8, "scalars only");
    // x86 and ARM in little-endian mode: the bytes are already in order.
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

}  // namespace fbx
