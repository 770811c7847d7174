/*
 * Both operations first ask whether the storage is packed without gaps and then work on raw
 * memory; otherwise they go through the array's element access, which handles strides and type
 * conversion. The fast paths must give the same elements as the slow ones.
 */
#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <algorithm>
#include <cstring>

namespace velomir {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

namespace {

// Gaps between rows make the byte length larger than the elements need, and raw writes over the
// whole block are then avoided.
bool storageIsDense(const MLMultiArray& array) {
    return array.byteLength() == array.count() * ANEMemoryUtils::elementSize(array.dataType());
}

template <typename T> void fillDense(MLMultiArray& array, T value) {
    std::fill_n(array.data<T>(), array.count(), value);
}

}  // namespace

void fill(MLMultiArray& array, double value) {
    if (array.count() == 0) return;
    if (storageIsDense(array)) {
        // Zero is all zero bits in each of the four element types, so one memset serves them all.
        if (value == 0) {
            std::memset(array.dataPointer(), 0, array.byteLength());
            return;
        }
        switch (array.dataType()) {
        case MLMultiArrayDataType::int32: {
            // Through the element setter's conversion, so out-of-range values clamp the same way.
            array.setValue(0, value);
            fillDense(array, array.data<std::int32_t>()[0]);
            return;
        }
        case MLMultiArrayDataType::float64: fillDense(array, value); return;
        case MLMultiArrayDataType::float32: fillDense(array, static_cast<float>(value)); return;
        // Half floats leave the switch and are set one by one below, with the setter doing the
        // conversion.
        case MLMultiArrayDataType::float16: break;
        }
    }
    for (std::size_t i = 0; i < array.count(); ++i) array.setValue(i, value);
}

void copy(MLMultiArray& destination, const MLMultiArray& source) {
    // Equal shape, strides and type mean equal layout, so testing the destination for gaps covers
    // the source as well.
    if (destination.dataType() == source.dataType() && destination.shape() == source.shape() &&
        destination.strides() == source.strides() && storageIsDense(destination)) {
        std::memmove(destination.dataPointer(), source.dataPointer(), destination.byteLength());
        return;
    }
    const std::size_t count = std::min(destination.count(), source.count());
    // All values are read before the first is written, so arrays that share storage do not
    // overwrite elements still to be read. A double holds every value of the four types exactly.
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = source.value(i);
    for (std::size_t i = 0; i < count; ++i) destination.setValue(i, values[i]);
}

}  // namespace velomir
