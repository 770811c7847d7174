#include "tools/mlbundle/WeightBlobWriter.hpp"

#include <cstring>

namespace mlbundle {
namespace {

constexpr std::size_t kAlignment = 64;

void put(std::vector<std::uint8_t>& bytes, std::size_t at, const void* value, std::size_t size) {
    std::memcpy(bytes.data() + at, value, size);
}

}  // namespace

WeightBlobWriter::WeightBlobWriter() : bytes_(kAlignment, 0) {
    const std::uint32_t version = 2;
    put(bytes_, 4, &version, 4);
}

std::uint64_t WeightBlobWriter::add(std::uint32_t dataType, const void* data, std::size_t size) {
    const std::uint64_t record = bytes_.size();
    const std::uint64_t dataOffset = record + kAlignment;
    const std::size_t padded = (size + kAlignment - 1) / kAlignment * kAlignment;
    bytes_.resize(dataOffset + padded, 0);
    const std::uint32_t sentinel = 0xDEADBEEF;
    const std::uint64_t byteSize = size;
    put(bytes_, record, &sentinel, 4);
    put(bytes_, record + 4, &dataType, 4);
    put(bytes_, record + 8, &byteSize, 8);
    put(bytes_, record + 16, &dataOffset, 8);
    if (size) put(bytes_, dataOffset, data, size);
    ++count_;
    put(bytes_, 0, &count_, 4);
    return record;
}

std::uint64_t WeightBlobWriter::addHalfFloats(std::span<const float> values) {
    std::vector<_Float16> halves(values.begin(), values.end());
    return add(1, halves.data(), halves.size() * sizeof(_Float16));
}

std::uint64_t WeightBlobWriter::addFloats(std::span<const float> values) {
    return add(2, values.data(), values.size() * sizeof(float));
}

}  // namespace mlbundle
