/*
 * Turns little-endian bytes into host numbers: floats by a block copy, swapped on big-endian
 * hosts, and integers by shifts that work on either.
 */
#include "Velomir/TTS/Pocket/LittleEndianValues.hpp"

#include <bit>
#include <cstring>

namespace velomir {

std::vector<float> littleEndianFloats(std::span<const std::uint8_t> bytes) {
    std::vector<float> values(bytes.size() / sizeof(float));
    // An empty vector or span may give a null pointer, which memcpy must not receive even for zero
    // bytes.
    if (values.empty()) return values;
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    if constexpr (std::endian::native == std::endian::big)
        for (float& value : values) value = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(value)));
    return values;
}

std::int64_t littleEndianInt64(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(value);
}

}  // namespace velomir
