#pragma once
// Moving elements between the platform's multi-arrays and the interpreter's tensors.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

#include <memory>

namespace coreml::mlprogram {

DType dtypeOf(MLMultiArrayDataType type);
MLMultiArrayDataType arrayTypeOf(DType type);  // bool travels as int32

// A tensor holding a copy of the array's elements (any strides).
Tensor tensorFromArray(const MLMultiArray& array);
// A tensor reading a dense float32 or int32 array where it is, keeping the array alive (a
// prediction's inputs, a model's caches among them, are then not copied at every step); any other
// array is copied as tensorFromArray copies it. The array must not change while the tensor is read.
Tensor tensorViewingArray(const std::shared_ptr<MLMultiArray>& array);
// Writes every element of `tensor` into `array`, which must have its shape.
void writeTensor(const Tensor& tensor, MLMultiArray& array);
std::shared_ptr<MLMultiArray> arrayFromTensor(const Tensor& tensor, MLMultiArrayDataType type);
// A dense array over the tensor's own elements, which it keeps alive: float32 for a floating
// tensor, int32 otherwise. Only for a tensor whose storage nothing else holds or will write
// (Tensor::holdsStorageAlone): the array's owner may write it.
std::shared_ptr<MLMultiArray> arrayOverStorage(Tensor tensor);

}  // namespace coreml::mlprogram
