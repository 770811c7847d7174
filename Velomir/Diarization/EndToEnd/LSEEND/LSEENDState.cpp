/*
 * Allocates the six recurrent tensors from the metadata's dimensions and offers a deep copy,
 * zeroing in place and copying into an existing state. The order of allocation matters, since
 * inputNames and the named accessors both rely on position.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDState.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <cstring>

namespace velomir {
namespace {

LSEENDState::Array alignedZeros(const coreml::MLShape& shape) {
    auto array = ANEMemoryUtils::createAlignedArray(shape, coreml::MLMultiArrayDataType::float32, true);
    std::memset(array->dataPointer(), 0, array->byteLength());
    return array;
}

}  // namespace

LSEENDState::LSEENDState(const LSEENDMetadata& m) {
    const auto headDim = m.headDim();
    arrays_ = {alignedZeros({m.encNLayers, 1, m.nHeads, headDim, headDim}),
               alignedZeros({m.encNLayers, 1}),
               alignedZeros({m.encNLayers, 1, m.convKernelSize, m.nUnits}),
               alignedZeros({1, m.nUnits, 2 * m.convDelay}),
               alignedZeros({m.decNLayers, m.maxNspks, m.nHeads, headDim, headDim}),
               alignedZeros({m.decNLayers, 1})};
}

LSEENDState LSEENDState::copy() const {
    // The private default constructor leaves six null pointers, which the loop replaces one by
    // one.
    LSEENDState result;
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
        result.arrays_[i] = ANEMemoryUtils::createAlignedArray(arrays_[i]->shape(), arrays_[i]->dataType(), true);
        ANEMemoryUtils::copyArray(*arrays_[i], *result.arrays_[i]);
    }
    return result;
}

void LSEENDState::zero() {
    for (const auto& array : arrays_) std::memset(array->dataPointer(), 0, array->byteLength());
}

// Writes into the arrays the target already owns, so whatever is bound to them stays valid. Both
// states need the same dimensions, and neither may have been moved from.
void LSEENDState::copyValues(LSEENDState& into) const {
    for (std::size_t i = 0; i < arrays_.size(); ++i) ANEMemoryUtils::copyArray(*arrays_[i], *into.arrays_[i]);
}

}  // namespace velomir
