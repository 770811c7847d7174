/*
 * Creates, duplicates and advances the recurrent state of the token-and-duration decoder. New
 * states start from zeroed arrays, copying duplicates array contents, and update swaps in the
 * arrays that a prediction step returned.
 */
#include "Velomir/ASR/TdtDecoderState.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"
#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> zeroedStateArray(int decoderLayers) {
    auto array = ANEMemoryUtils::createAlignedArray(
        {decoderLayers, 1, ASRConstants::decoderHiddenSize}, MLMultiArrayDataType::float32, true);
    fill(*array, 0);
    return array;
}

// Keeps the source's shape and data type, but allocates with plain MLMultiArray::make rather than
// the aligned allocation used for new states.
std::shared_ptr<MLMultiArray> copyOf(const MLMultiArray& source) {
    auto array = MLMultiArray::make(source.shape(), source.dataType());
    copy(*array, source);
    return array;
}

}  // namespace

TdtDecoderState::TdtDecoderState(int decoderLayers)
    : hiddenState(zeroedStateArray(decoderLayers)), cellState(zeroedStateArray(decoderLayers)) {}

TdtDecoderState TdtDecoderState::make(int decoderLayers) {
    try {
        return TdtDecoderState(decoderLayers);
    } catch (const std::exception& error) {
        throw ASRError::processingFailed(std::string("Failed to allocate decoder state: ") +
                                         error.what());
    }
}

// Starts from the private default constructor, so no zeroed arrays are allocated just to be
// replaced. Both arrays of the source must be non-null, as they are dereferenced unchecked;
// predictorOutput stays null.
TdtDecoderState TdtDecoderState::copying(const TdtDecoderState& source) {
    TdtDecoderState state;
    state.hiddenState = copyOf(*source.hiddenState);
    state.cellState = copyOf(*source.cellState);
    state.lastToken = source.lastToken;
    state.timeJump = source.timeJump;
    return state;
}

void TdtDecoderState::update(const coreml::MLFeatureProvider& output) {
    auto take = [&](const char* name, std::shared_ptr<MLMultiArray>& target) {
        auto value = output.featureValue(name);
        // Replaces the pointer instead of writing into the array, so a plain copy of the state
        // made before the update still holds the former arrays.
        if (value && value->multiArrayValue()) target = value->multiArrayValue();
    };
    take("h_out", hiddenState);
    take("c_out", cellState);
}

}  // namespace velomir
