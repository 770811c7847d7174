#pragma once
// Builds a weight file: a 64-byte header (blob count, version 2), then per blob a 64-byte
// record (sentinel 0xDEADBEEF, data type, size, data offset) and the data, 64-byte aligned.
#include <cstdint>
#include <span>
#include <vector>

namespace mlbundle {

class WeightBlobWriter {
public:
    WeightBlobWriter();
    // Appends a blob and returns the offset of its record (what a BLOBFILE names).
    std::uint64_t addHalfFloats(std::span<const float> values);
    std::uint64_t addFloats(std::span<const float> values);
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

private:
    std::uint64_t add(std::uint32_t dataType, const void* data, std::size_t size);
    std::vector<std::uint8_t> bytes_;
    std::uint32_t count_ = 0;
};

}  // namespace mlbundle
