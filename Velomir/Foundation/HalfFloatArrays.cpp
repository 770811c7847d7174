/*
 * Moves floats between model arrays and plain lists in both directions. Reading checks the layout
 * and type first, then goes row by row, so gaps between rows are skipped while each row is still
 * moved as one block. Writing fills half-precision storage from its first element. The cache
 * hand-over builds on that write: it checks both lists against the layout, then cuts them into
 * per-layer slices, one state buffer each.
 */
#include "Velomir/Foundation/HalfFloatArrays.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <cstring>

namespace velomir {

namespace {

// Only for error texts: {4, 2} gives "[4, 2]" and an empty list gives "[]".
std::string bracketed(const coreml::MLShape& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

}  // namespace

std::vector<float> readFloats(const coreml::MLMultiArray& array) {
    using coreml::MLMultiArrayDataType;
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const std::size_t count = array.count();
    const std::size_t rowLength = shape.empty() ? 1 : static_cast<std::size_t>(shape.back());
    // Rows are taken as contiguous blocks below, so the innermost stride must be 1. A scalar has
    // no strides and is refused here too, which keeps shape.size() - 1 further down from wrapping.
    if (strides.empty() || strides.back() != 1)
        throw FloatArrayError("innermost stride " + bracketed(strides) + " unsupported");
    const auto type = array.dataType();
    if (type != MLMultiArrayDataType::float16 && type != MLMultiArrayDataType::float32)
        throw FloatArrayError("unexpected MLMultiArray dataType " + std::to_string(coreml::rawValue(type)));
    std::vector<float> result(count, 0.0f);
    if (count == 0) return result;
    const std::size_t row = rowLength < 2 ? 1 : rowLength;
    const std::size_t rows = count / row;
    for (std::size_t i = 0; i < rows; ++i) {
        std::size_t rest = i, offset = 0;
        // Splits the row number into indices of the outer axes, last outer axis first. For shape
        // [3, 2, 2] with strides [4, 2, 1], row 3 gives 3 % 2 = 1 times 2, then 1 % 3 = 1 times 4,
        // so offset 6. A one-axis array skips the loop and starts at 0.
        for (std::size_t k = shape.size() - 1; k-- > 0;) {
            const auto size = static_cast<std::size_t>(shape[k]);
            offset += (rest % size) * static_cast<std::size_t>(strides[k]);
            rest /= size;
        }
        float* destination = result.data() + i * row;
        if (type == MLMultiArrayDataType::float16)
            accelerate::convertHalfToFloat({array.data<_Float16>() + offset, row}, {destination, row});
        else
            std::memcpy(destination, array.data<float>() + offset, row * sizeof(float));
    }
    return result;
}

// The length comes from `values` alone, so the array's size is not looked at here. An empty list
// or an array without storage leaves everything as it was.
void writeFloat16(std::span<const float> values, coreml::MLMultiArray& array) {
    if (values.empty() || array.dataPointer() == nullptr) return;
    accelerate::convertFloatToHalf(values, {static_cast<_Float16*>(array.dataPointer()), values.size()});
}

void requireValues(std::span<const float> values, std::size_t count, const std::string& what) {
    if (values.size() < count)
        throw FloatArrayError(what + " holds " + std::to_string(values.size()) + " values, fewer than " +
                              std::to_string(count));
}

void loadLayerCaches(coreml::MLState& state, const LayerCacheLayout& layout, std::span<const float> keys,
                     std::span<const float> values) {
    const std::size_t total = layout.layers * layout.valuesPerLayer;
    // Both lists are checked before a buffer is touched, so a short list leaves the state
    // unchanged. Longer lists pass and their tail is ignored.
    requireValues(keys, total, "the key cache");
    requireValues(values, total, "the value cache");
    // Buffers are filled in the order key 0, value 0, key 1, value 1. One that fails its check
    // ends the loop with the earlier ones already written.
    for (std::size_t layer = 0; layer < layout.layers; ++layer)
        for (const auto& [prefix, source] :
             {std::pair{&layout.keyPrefix, keys}, std::pair{&layout.valuePrefix, values}}) {
            const std::string name = *prefix + std::to_string(layer);
            state.withMultiArray(name, [&](coreml::MLMultiArray& buffer) {
                // The size test alone is not enough: three float32 elements take 12 bytes and
                // would pass for the 6 bytes that three half floats need.
                if (buffer.dataType() != coreml::MLMultiArrayDataType::float16 ||
                    buffer.byteLength() < layout.valuesPerLayer * sizeof(_Float16))
                    throw FloatArrayError("state buffer " + name + " holds no " +
                                          std::to_string(layout.valuesPerLayer) + " half floats");
                writeFloat16(source.subspan(layer * layout.valuesPerLayer, layout.valuesPerLayer), buffer);
            });
        }
}

}  // namespace velomir
