/*
 * Turns flat values and a shape into newly allocated Core ML arrays, and reads arrays back as
 * floats. Both makers go through one template, which compares the shape's element count with the
 * number of values before it allocates, so a wrong shape ends in an error that names the maker.
 */
#include "Velomir/TTS/Supertonic/Supertonic3MultiArray.hpp"

#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace velomir::Supertonic3MultiArray {

namespace {

// The product of the sizes, or nothing when a size is negative or the product overflows.
std::optional<std::size_t> elementCount(const std::vector<std::int64_t>& shape) {
    std::size_t count = 1;
    for (const auto size : shape) {
        // Tested before the cast to unsigned, where -1 would become the largest possible size.
        if (size < 0) return std::nullopt;
        const auto dimension = static_cast<std::size_t>(size);
        // Dividing the limit finds an overflow before the product wraps around. A zero size skips
        // the division and makes the count 0.
        if (dimension != 0 && count > std::numeric_limits<std::size_t>::max() / dimension) return std::nullopt;
        count *= dimension;
    }
    return count;
}

template <typename T>
std::shared_ptr<coreml::MLMultiArray> make(std::span<const T> values, const std::vector<std::int64_t>& shape,
                                           coreml::MLMultiArrayDataType type, const char* stage) {
    const auto count = elementCount(shape);
    if (!count || *count != values.size())
        throw Supertonic3Error::invalidTensorShape(
            stage, (count ? std::to_string(*count) : std::string("invalid")) + " (shape " + coreml::shapeText(shape) + ")",
            std::to_string(values.size()));
    auto array = coreml::MLMultiArray::make(shape, type);
    // A plain copy, which counts on the new array being packed in row-major order; strides matter
    // only when reading back.
    std::copy(values.begin(), values.end(), array->template data<T>());
    return array;
}

}  // namespace

std::shared_ptr<coreml::MLMultiArray> makeFloat32(std::span<const float> values, const std::vector<std::int64_t>& shape) {
    return make(values, shape, coreml::MLMultiArrayDataType::float32, "makeFloat32");
}

std::shared_ptr<coreml::MLMultiArray> makeInt32(std::span<const std::int32_t> values,
                                                const std::vector<std::int64_t>& shape) {
    return make(values, shape, coreml::MLMultiArrayDataType::int32, "makeInt32");
}

std::vector<float> toFloatArray(const coreml::MLMultiArray& array) { return leadingFloats(array, array.count()); }

}  // namespace velomir::Supertonic3MultiArray
