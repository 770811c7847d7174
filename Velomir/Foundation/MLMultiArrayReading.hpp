#pragma once
// Reading a model output's numbers out as floats: in bulk from dense 32-bit float storage,
// element by element in row-major order for any other layout or type.
#include <cstddef>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

// Exactly `count` floats: the array's first min(count, elements) values in row-major order,
// then zeros.
std::vector<float> leadingFloats(const coreml::MLMultiArray& array, std::size_t count);

// Writes the first min(count, elements) values into `destination` (which holds `count`).
void copyLeadingFloats(const coreml::MLMultiArray& array, float* destination, std::size_t count);

}  // namespace velomir
