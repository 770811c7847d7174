#pragma once
// A pool of aligned model buffers keyed by name, one pool per owner (each engine step holds its
// own). Asking again for a name with the same shape and data type returns the same array, not
// cleared: one name is used by one task at a time.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <concepts>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <ranges>
#include <span>
#include <string>

namespace velomir {

class ANEMemoryOptimizer {
public:
    static constexpr std::size_t aneAlignment = 64;
    static constexpr std::int64_t aneTileSize = 16;

    // A new zero-cleared aligned array; throws DiarizerError::memoryAllocationFailed on failure.
    std::shared_ptr<coreml::MLMultiArray> createAlignedArray(const coreml::MLShape& shape,
                                                             coreml::MLMultiArrayDataType dataType);
    // The pooled array for `key`, replaced by a new zero-cleared one when absent or of another
    // shape or data type. On failure the old entry stays and memoryAllocationFailed is thrown.
    std::shared_ptr<coreml::MLMultiArray> getPooledBuffer(const std::string& key,
                                                          const coreml::MLShape& shape,
                                                          coreml::MLMultiArrayDataType dataType);
    // Stores a new zero-cleared array under `key`, replacing any entry.
    void preallocate(const std::string& key, const coreml::MLShape& shape,
                     coreml::MLMultiArrayDataType dataType);
    void clearBufferPool();

    // Writes the floats into a float32 array's storage as one flat run from `offset`, as many
    // as fit; with `zeroRemainder` the positions after them up to the element count are cleared.
    // Does nothing for another data type or an offset past the element count.
    void copyFloats(std::span<const float> source, coreml::MLMultiArray& destination,
                    std::size_t offset, bool zeroRemainder);
    template <std::ranges::input_range Floats>
        requires(!std::ranges::contiguous_range<Floats> &&
                 std::convertible_to<std::ranges::range_value_t<Floats>, float>)
    void copyFloats(const Floats& source, coreml::MLMultiArray& destination, std::size_t offset,
                    bool zeroRemainder);

    // A view into the source at `offset` elements with the aligned strides of `shape`; keeps
    // the source alive. Throws DiarizerError::invalidArrayBounds when it would reach past it.
    std::shared_ptr<coreml::MLMultiArray> createZeroCopyView(
        const std::shared_ptr<coreml::MLMultiArray>& source, const coreml::MLShape& shape,
        std::size_t offset);

private:
    float* flatFloats(coreml::MLMultiArray& destination, std::size_t offset) const;
    void clearAfter(coreml::MLMultiArray& destination, std::size_t position) const;

    std::map<std::string, std::shared_ptr<coreml::MLMultiArray>> bufferPool;
    std::mutex bufferLock;
};

template <std::ranges::input_range Floats>
    requires(!std::ranges::contiguous_range<Floats> &&
             std::convertible_to<std::ranges::range_value_t<Floats>, float>)
void ANEMemoryOptimizer::copyFloats(const Floats& source, coreml::MLMultiArray& destination,
                                    std::size_t offset, bool zeroRemainder) {
    float* out = flatFloats(destination, offset);
    if (out == nullptr) return;
    const std::size_t room = destination.count() - offset;
    std::size_t written = 0;
    for (auto it = std::ranges::begin(source); it != std::ranges::end(source) && written < room;
         ++it)
        out[written++] = static_cast<float>(*it);
    if (zeroRemainder) clearAfter(destination, offset + written);
}

}  // namespace velomir
