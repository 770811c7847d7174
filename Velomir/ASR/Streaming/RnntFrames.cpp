/*
 * Walks the channels with index {0, i, t}, so only the first entry of dimension 0 is read, and
 * writes them one after another, which fits because the new column's other dimensions are 1.
 */
#include "Velomir/ASR/Streaming/RnntFrames.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <array>

namespace velomir {

std::shared_ptr<coreml::MLMultiArray> copyFrameColumn(const coreml::MLMultiArray& source, std::int64_t t) {
    const auto channels = source.shape()[1];
    auto column = coreml::MLMultiArray::make({1, channels, 1}, coreml::MLMultiArrayDataType::float32);
    float* values = column->data<float>();
    std::array<std::int64_t, 3> index{0, 0, t};
    for (std::int64_t i = 0; i < channels; ++i) {
        index[1] = i;
        values[i] = float(source.value(index));
    }
    return column;
}

}  // namespace velomir
