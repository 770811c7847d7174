#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"

#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <algorithm>
#include <cstring>

namespace velomir {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using coreml::MLShape;

std::shared_ptr<MLMultiArray> ANEMemoryOptimizer::createAlignedArray(
    const MLShape& shape, MLMultiArrayDataType dataType) {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const std::exception&) {
        throw DiarizerError::memoryAllocationFailed();
    }
}

std::shared_ptr<MLMultiArray> ANEMemoryOptimizer::getPooledBuffer(const std::string& key,
                                                                  const MLShape& shape,
                                                                  MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock);
    auto found = bufferPool.find(key);
    if (found != bufferPool.end() && found->second->shape() == shape &&
        found->second->dataType() == dataType)
        return found->second;
    auto array = createAlignedArray(shape, dataType);
    bufferPool[key] = array;
    return array;
}

void ANEMemoryOptimizer::preallocate(const std::string& key, const MLShape& shape,
                                     MLMultiArrayDataType dataType) {
    std::lock_guard lock(bufferLock);
    bufferPool[key] = createAlignedArray(shape, dataType);
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard lock(bufferLock);
    bufferPool.clear();
}

float* ANEMemoryOptimizer::flatFloats(MLMultiArray& destination, std::size_t offset) const {
    if (destination.dataType() != MLMultiArrayDataType::float32 || offset > destination.count())
        return nullptr;
    return destination.data<float>() + offset;
}

void ANEMemoryOptimizer::clearAfter(MLMultiArray& destination, std::size_t position) const {
    if (position < destination.count())
        std::fill(destination.data<float>() + position,
                  destination.data<float>() + destination.count(), 0.0f);
}

void ANEMemoryOptimizer::copyFloats(std::span<const float> source, MLMultiArray& destination,
                                    std::size_t offset, bool zeroRemainder) {
    float* out = flatFloats(destination, offset);
    if (out == nullptr) return;
    const std::size_t n = std::min(destination.count() - offset, source.size());
    if (n > 0) std::memcpy(out, source.data(), n * sizeof(float));
    if (zeroRemainder) clearAfter(destination, offset + n);
}

std::shared_ptr<MLMultiArray> ANEMemoryOptimizer::createZeroCopyView(
    const std::shared_ptr<MLMultiArray>& source, const MLShape& shape, std::size_t offset) {
    try {
        return ANEMemoryUtils::createView(source, offset, shape);
    } catch (const ANEMemoryUtils::ANEMemoryError&) {
        throw DiarizerError::invalidArrayBounds();
    }
}

}  // namespace velomir
