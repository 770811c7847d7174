#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Velomir/Foundation/CheckedProduct.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace velomir::ANEMemoryUtils {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using coreml::MLShape;

namespace {

// Stride 0 × dimension 0: the whole padded storage of an aligned layout.
std::size_t leadingExtent(const MLShape& shape, const MLShape& strides) {
    if (shape.empty() || strides.empty()) return 0;
    return static_cast<std::size_t>(strides[0]) * static_cast<std::size_t>(shape[0]);
}

std::size_t multiplied(std::size_t a, std::size_t b, ANEMemoryError::Case failure) {
    const auto product = checkedProduct<std::size_t>({a, b});
    if (!product) throw ANEMemoryError(failure);
    return *product;
}

}  // namespace

const char* ANEMemoryError::what() const noexcept {
    switch (case_) {
        case Case::allocationFailed:
            return "The operation couldn't be completed. (ANEMemoryError error 0.)";
        case Case::invalidShape:
            return "The operation couldn't be completed. (ANEMemoryError error 1.)";
        case Case::unsupportedDataType:
            return "The operation couldn't be completed. (ANEMemoryError error 2.)";
    }
    return "ANEMemoryError";
}

std::size_t elementSize(MLMultiArrayDataType dataType) {
    switch (dataType) {
    case MLMultiArrayDataType::float16: return 2;
    case MLMultiArrayDataType::float64: return 8;
    default: return 4;
    }
}

MLShape calculateOptimalStrides(const MLShape& shape) {
    if (shape.empty()) return {};
    MLShape strides(shape.size());
    strides.back() = 1;
    const std::int64_t innermost = shape.back();
    std::int64_t stride = (innermost + aneTileSize - 1) / aneTileSize * aneTileSize;
    for (std::size_t k = shape.size() - 1; k-- > 0;) {
        strides[k] = stride;
        stride *= shape[k];
    }
    return strides;
}

std::shared_ptr<MLMultiArray> createAlignedArray(const MLShape& shape,
                                                 MLMultiArrayDataType dataType, bool zeroClear) {
    for (auto dimension : shape)
        if (dimension < 0) throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    const auto strides = calculateOptimalStrides(shape);
    const std::size_t count =
        shape.empty() ? 0
                      : multiplied(static_cast<std::size_t>(strides[0]),
                                   static_cast<std::size_t>(shape[0]),
                                   ANEMemoryError::Case::allocationFailed);
    std::size_t bytes =
        multiplied(count, elementSize(dataType), ANEMemoryError::Case::allocationFailed);
    if (bytes > SIZE_MAX - aneAlignment)
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    bytes = bytes == 0 ? aneAlignment : (bytes + aneAlignment - 1) / aneAlignment * aneAlignment;

    void* memory = nullptr;
    if (posix_memalign(&memory, aneAlignment, bytes) != 0 || memory == nullptr)
        throw ANEMemoryError(ANEMemoryError::Case::allocationFailed);
    if (zeroClear) std::memset(memory, 0, bytes);
    try {
        return MLMultiArray::wrap(memory, shape, dataType, strides, [](void* p) { std::free(p); });
    } catch (...) {
        std::free(memory);
        throw;
    }
}

std::shared_ptr<MLMultiArray> createView(const std::shared_ptr<MLMultiArray>& source,
                                         std::size_t offset, const MLShape& shape,
                                         const std::optional<MLShape>& strides) {
    const MLShape viewStrides = strides ? *strides : calculateOptimalStrides(shape);
    if (viewStrides.size() != shape.size())
        throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    // The view's reach counts unusual strides too, so no element of the view lies outside.
    const std::size_t viewExtent =
        std::max(leadingExtent(shape, viewStrides), coreml::storageExtent(shape, viewStrides));
    const std::size_t sourceExtent = leadingExtent(source->shape(), source->strides());
    if (offset > sourceExtent || viewExtent > sourceExtent - offset)
        throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    auto* start = static_cast<unsigned char*>(source->dataPointer()) +
                  offset * elementSize(source->dataType());
    // Holding the source keeps its memory valid for as long as the view lives.
    return MLMultiArray::wrap(start, shape, source->dataType(), viewStrides,
                              [keep = source](void*) {});
}

void copyArray(const MLMultiArray& from, MLMultiArray& to) {
    if (from.dataType() != to.dataType())
        throw ANEMemoryError(ANEMemoryError::Case::unsupportedDataType);
    if (from.shape() != to.shape()) throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    const auto& shape = from.shape();
    if (shape.empty()) return;
    if (from.strides().back() != 1 || to.strides().back() != 1)
        throw ANEMemoryError(ANEMemoryError::Case::invalidShape);
    const std::size_t width = elementSize(from.dataType());
    const auto* source = static_cast<const unsigned char*>(from.dataPointer());
    auto* destination = static_cast<unsigned char*>(to.dataPointer());
    if (from.strides() == to.strides()) {
        std::memmove(destination, source, leadingExtent(shape, from.strides()) * width);
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(shape.back()) * width;
    const std::size_t outer = shape.size() - 1;
    std::vector<std::int64_t> index(outer, 0);
    for (auto dimension : std::span(shape).first(outer))
        if (dimension == 0) return;
    while (true) {
        std::size_t sourceOffset = 0, destinationOffset = 0;
        for (std::size_t k = 0; k < outer; ++k) {
            sourceOffset += static_cast<std::size_t>(index[k] * from.strides()[k]);
            destinationOffset += static_cast<std::size_t>(index[k] * to.strides()[k]);
        }
        std::memmove(destination + destinationOffset * width, source + sourceOffset * width,
                     rowBytes);
        // Next outer index in row-major order (the last outer index changes fastest).
        std::size_t k = outer;
        while (k > 0 && ++index[k - 1] == shape[k - 1]) index[--k] = 0;
        if (k == 0) return;
    }
}

std::shared_ptr<MLMultiArray> convertToFloat16(const MLMultiArray& source) {
    if (source.dataType() != MLMultiArrayDataType::float32)
        throw ANEMemoryError(ANEMemoryError::Case::unsupportedDataType);
    auto target = createAlignedArray(source.shape(), MLMultiArrayDataType::float16, false);
    const float* in = source.data<float>();
    accelerate::Float16* out = target->data<accelerate::Float16>();
    if (source.strides() == target->strides()) {
        const std::size_t extent = leadingExtent(source.shape(), source.strides());
        accelerate::convertFloatToHalf({in, extent}, {out, extent});
        return target;
    }
    for (std::size_t i = 0; i < source.count(); ++i)
        out[target->storageOffset(i)] =
            static_cast<accelerate::Float16>(in[source.storageOffset(i)]);
    return target;
}

}  // namespace velomir::ANEMemoryUtils
