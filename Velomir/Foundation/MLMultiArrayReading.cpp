/*
 * Copies the first elements of an array into a float buffer of fixed length, by block for dense
 * float32 and through converting element access otherwise, and pads what is left with zeros.
 */
#include "Velomir/Foundation/MLMultiArrayReading.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>

namespace velomir {

void copyLeadingFloats(const coreml::MLMultiArray& array, float* destination, std::size_t count) {
    const std::size_t available = std::min(count, array.count());
    if (array.dataType() == coreml::MLMultiArrayDataType::float32 && array.isDense()) {
        const float* source = array.data<float>();
        std::copy(source, source + available, destination);
    } else {
        for (std::size_t i = 0; i < available; ++i)
            destination[i] = static_cast<float>(array.value(i));
    }
    // Asking for 5 floats from an array of 3 leaves two zeros at the end, so the caller never sees
    // old buffer contents. When the array is long enough, the range is empty.
    std::fill(destination + available, destination + count, 0.0f);
}

std::vector<float> leadingFloats(const coreml::MLMultiArray& array, std::size_t count) {
    std::vector<float> values(count);
    copyLeadingFloats(array, values.data(), count);
    return values;
}

}  // namespace velomir
