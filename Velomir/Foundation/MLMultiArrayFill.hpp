#pragma once
// Filling a multi-array with one number and copying one array's elements into another, on raw
// memory where the storage is dense, element by element otherwise.
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir {

// Sets every element to `value`, converted to the array's element type.
void fill(coreml::MLMultiArray& array, double value);

// Copies the source's elements into `destination` in row-major order, converting between data
// types; when the counts differ, only as many as both hold.
void copy(coreml::MLMultiArray& destination, const coreml::MLMultiArray& source);

}  // namespace velomir
