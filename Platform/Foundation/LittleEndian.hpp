#pragma once
// Numbers stored little-endian in files (model weights, dictionaries, headers, wave chunks), read
// alike on every host: unsigned and signed integers and 32-bit floats at a pointer into bytes of
// any one-byte type, and a buffer's whole floats at once (and whether they are all finite). The
// caller makes sure the bytes are there.
#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace foundation {

template <typename Byte>
concept OneByte = sizeof(Byte) == 1 && (std::is_integral_v<Byte> || std::is_same_v<Byte, std::byte>);

// The integer in the sizeof(Integer) bytes from `bytes` on, least significant first.
template <std::integral Integer, OneByte Byte>
constexpr Integer littleEndian(const Byte* bytes) {
    using Unsigned = std::make_unsigned_t<Integer>;
    Unsigned value = 0;
    for (std::size_t i = sizeof(Integer); i-- > 0;)
        value = static_cast<Unsigned>(static_cast<Unsigned>(value << 8) | static_cast<unsigned char>(bytes[i]));
    return static_cast<Integer>(value);
}

// The 32-bit float whose bits are the four bytes from `bytes` on.
template <OneByte Byte>
constexpr float littleEndianFloat(const Byte* bytes) {
    return std::bit_cast<float>(littleEndian<std::uint32_t>(bytes));
}

// The bytes' whole 32-bit floats; a remainder of up to three bytes is ignored.
inline std::vector<float> littleEndianFloats(std::span<const std::uint8_t> bytes) {
    std::vector<float> values(bytes.size() / sizeof(float));
    if (values.empty()) return values;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    } else {
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = littleEndianFloat(bytes.data() + 4 * i);
    }
    return values;
}

// Whether every value is a finite number: a reader of floats from a file refuses the file
// otherwise, as no model or voice holds an infinity or a NaN.
inline bool allFinite(std::span<const float> values) {
    for (const float value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

// The signed 64-bit integer in the first 8 bytes.
inline std::int64_t littleEndianInt64(std::span<const std::uint8_t> bytes) { return littleEndian<std::int64_t>(bytes.data()); }

}  // namespace foundation
