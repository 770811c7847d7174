#pragma once
// Numbers stored little-endian in pack files, copied out of the bytes in one block.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

// The bytes' whole 32-bit floats; a remainder of up to three bytes is ignored.
std::vector<float> littleEndianFloats(std::span<const std::uint8_t> bytes);
// The signed 64-bit integer in the first 8 bytes (the caller makes sure there are 8).
std::int64_t littleEndianInt64(std::span<const std::uint8_t> bytes);

}  // namespace velomir
