/*
 * Carries elements between multi-arrays, which may be strided and of several types, and tensors,
 * which are dense with four-byte elements. Reading and writing both try bulk paths for dense
 * arrays and fall back to access by row-major index, which converts each element through double.
 * Strided arrays of the common types are read row by row with a typed loop instead. Two functions
 * avoid copying altogether by sharing memory, one in each direction, and there the receiving
 * object keeps the source's storage alive.
 */
#include "Platform/CoreML/MLProgram/Tensors/ArrayConversion.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLModelError.hpp"

#include <vector>

namespace coreml::mlprogram {

DType dtypeOf(MLMultiArrayDataType type) {
    switch (type) {
    case MLMultiArrayDataType::float16: return DType::float16;
    case MLMultiArrayDataType::int32: return DType::int32;
    // Other element types, float64 among them, are read into float32 tensors and so may lose
    // precision.
    default: return DType::float32;
    }
}

MLMultiArrayDataType arrayTypeOf(DType type) {
    switch (type) {
    case DType::float16: return MLMultiArrayDataType::float16;
    case DType::float32: return MLMultiArrayDataType::float32;
    // Every non-floating type maps to int32, matching how tensors store such elements.
    default: return MLMultiArrayDataType::int32;
    }
}

namespace {

// Every element of a strided array in row-major order, row after row along its last dimension
// (a frame or a step buffer padded as an accelerator lays it out), each converted to To.
template <typename From, typename To>
void copyRows(const MLMultiArray& array, To* out) {
    const auto* data = static_cast<const From*>(array.dataPointer());
    const MLShape& shape = array.shape();
    const MLShape& strides = array.strides();
    const std::size_t rank = shape.size();
    // A scalar has no last dimension, so shape[rank - 1] below would be out of range.
    if (rank == 0) {
        out[0] = static_cast<To>(data[0]);
        return;
    }
    const auto width = static_cast<std::size_t>(shape[rank - 1]);
    const std::int64_t step = strides[rank - 1];
    // Holds the position along every dimension but the last. For rank 1 it is empty, and the
    // single row starts at offset 0.
    std::vector<std::int64_t> index(rank - 1, 0);
    // Guards the division when the last dimension is 0.
    const std::size_t rows = width ? array.count() / width : 0;
    for (std::size_t row = 0; row < rows; ++row) {
        std::int64_t offset = 0;
        // With shape {2, 3, 2} and strides {16, 5, 2}, row 4 has index {1, 1}: its offset is 16 +
        // 5 = 21, and it reads elements 21 and 23.
        for (std::size_t k = 0; k + 1 < rank; ++k) offset += index[k] * strides[k];
        const From* from = data + offset;
        for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<To>(from[static_cast<std::int64_t>(i) * step]);
        out += width;
        for (std::size_t k = rank - 1; k-- > 0;) {  // the next row's index
            // Counts like an odometer: with two outer sizes {2, 3}, {0, 2} wraps its last digit to
            // 0 and carries into {1, 0}.
            if (++index[k] < shape[k]) break;
            index[k] = 0;
        }
    }
}

}  // namespace

Tensor tensorFromArray(const MLMultiArray& array) {
    Tensor tensor = Tensor::uninitialized(dtypeOf(array.dataType()), array.shape());
    const std::size_t count = array.count();
    // An empty strided array skips the typed copies and falls through to loops that run zero
    // times.
    if (!array.isDense() && count) {
        switch (array.dataType()) {
        case MLMultiArrayDataType::float32: copyRows<float>(array, tensor.mutableFloats()); return tensor;
        case MLMultiArrayDataType::int32: copyRows<std::int32_t>(array, tensor.mutableInts()); return tensor;
        case MLMultiArrayDataType::float16: copyRows<_Float16>(array, tensor.mutableFloats()); return tensor;
        // Types without a typed copy, such as float64, leave the switch for the element-wise loop
        // below.
        default: break;
        }
    }
    if (array.isDense() && array.dataType() == MLMultiArrayDataType::float32) {
        std::copy(array.data<float>(), array.data<float>() + count, tensor.mutableFloats());
    } else if (array.isDense() && array.dataType() == MLMultiArrayDataType::int32) {
        std::copy(array.data<std::int32_t>(), array.data<std::int32_t>() + count, tensor.mutableInts());
    } else if (array.isDense() && array.dataType() == MLMultiArrayDataType::float16) {
        // A stateful model's caches are float16 arrays read at every step: widened in bulk
        // (exact, as widening each element is).
        accelerate::convertHalfToFloat({array.data<accelerate::Float16>(), count}, {tensor.mutableFloats(), count});
    } else if (isFloating(tensor.dtype())) {
        // value(i) takes a row-major index and applies the strides itself, so this also serves
        // strided arrays.
        for (std::size_t i = 0; i < count; ++i) tensor.mutableFloats()[i] = static_cast<float>(array.value(i));
    } else {
        for (std::size_t i = 0; i < count; ++i) tensor.mutableInts()[i] = static_cast<std::int32_t>(array.value(i));
    }
    return tensor;
}

Tensor tensorViewingArray(const std::shared_ptr<MLMultiArray>& array) {
    const MLMultiArrayDataType type = array->dataType();
    // Only these two types have the tensor's own element layout. A float16 array holds two-byte
    // elements, while a float16 tensor holds floats, so it has to be widened into new storage.
    if (!array->isDense() || (type != MLMultiArrayDataType::float32 && type != MLMultiArrayDataType::int32))
        return tensorFromArray(*array);
    // The array's shared pointer becomes the keeper, so the tensor stays readable after the caller
    // drops its own handle.
    return Tensor::borrowed(dtypeOf(type), array->shape(), array, array->dataPointer());
}

void writeTensor(const Tensor& tensor, MLMultiArray& array) {
    // Whole shapes are compared, not counts: {2, 3} into {3, 2} throws although both hold six
    // elements.
    if (array.shape() != tensor.shape())
        throw MLModelError(MLModelError::Code::generic, "A value of shape " + shapeText(tensor.shape()) +
                                                            " cannot be stored in an array of shape " +
                                                            shapeText(array.shape()) + ".");
    const std::size_t count = tensor.count();
    // The tensor's type matters as well, because floats() throws for an integer tensor.
    if (array.isDense() && array.dataType() == MLMultiArrayDataType::float32 && isFloating(tensor.dtype())) {
        std::copy(tensor.floats(), tensor.floats() + count, array.data<float>());
        return;
    }
    if (array.isDense() && array.dataType() == MLMultiArrayDataType::float16 && isFloating(tensor.dtype())) {
        // Rounded to nearest even, as setValue rounds each element.
        accelerate::convertFloatToHalf({tensor.floats(), count}, {array.data<accelerate::Float16>(), count});
        return;
    }
    // Takes what the bulk paths leave: strided arrays, integer tensors and other array types.
    // setValue places element i through the array's strides.
    for (std::size_t i = 0; i < count; ++i) array.setValue(i, tensor.number(i));
}

std::shared_ptr<MLMultiArray> arrayFromTensor(const Tensor& tensor, MLMultiArrayDataType type) {
    auto array = MLMultiArray::make(tensor.shape(), type);
    writeTensor(tensor, *array);
    return array;
}

std::shared_ptr<MLMultiArray> arrayOverStorage(Tensor tensor) {
    const bool floating = isFloating(tensor.dtype());
    // Taken before the tensor is moved into the closure below. Moving it does not relocate the
    // elements, which belong to the keeper, so the pointer stays valid. A float16 tensor yields a
    // float32 array because its elements are floats.
    void* bytes = floating ? static_cast<void*>(tensor.mutableFloats()) : static_cast<void*>(tensor.mutableInts());
    // Copied out first, since the order in which the call's arguments are evaluated is unspecified
    // and one of them moves the tensor.
    const MLShape shape = tensor.shape();
    // The closure owns the tensor, and running it replaces that tensor with an empty one, which
    // lets go of the storage. It must be mutable to assign to its capture.
    return MLMultiArray::wrap(bytes, shape, floating ? MLMultiArrayDataType::float32 : MLMultiArrayDataType::int32,
                              denseStrides(shape), [keeper = std::move(tensor)](void*) mutable { keeper = Tensor(); });
}

}  // namespace coreml::mlprogram
