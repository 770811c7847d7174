/*
 * Holds the arrays a prediction reads and writes, and hands them out by feature name. The state
 * arrays serve as both input and output, so the output bindings must be renewed whenever the state
 * is replaced; load then only refreshes the mel window and the mask between predictions.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDInput.hpp"

#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include <algorithm>
#include <cstring>

namespace velomir {
namespace {

// Compares the flat element count, not the shape: a {1, 51, 16} array takes exactly 816 values,
// frame after frame.
void copyInto(std::span<const float> source, coreml::MLMultiArray& array) {
    if (source.size() != array.count())
        throw LSEENDError::invalidInputSize("Input size mismatch: new=" + std::to_string(source.size()) +
                                            " expected=" + std::to_string(array.count()));
    std::copy(source.begin(), source.end(), array.data<float>());
}

}  // namespace

LSEENDInput::LSEENDInput(const LSEENDMetadata& m, std::optional<LSEENDState> state)
    : state_(state ? std::move(*state) : LSEENDState(m)),
      melFeatures_(coreml::MLMultiArray::make({1, m.inputMelFrames(), m.nMels}, coreml::MLMultiArrayDataType::float32)),
      decoderMask_(coreml::MLMultiArray::make({m.chunkSize}, coreml::MLMultiArrayDataType::float32)),
      outputProbs_(ANEMemoryUtils::createAlignedArray({1, m.chunkSize, m.maxSpeakers},
                                                      coreml::MLMultiArrayDataType::float32, false)) {
    bindOutputBackings();
}

std::set<std::string> LSEENDInput::featureNames() const {
    std::set<std::string> names{"features", "valid_mask"};
    names.insert(LSEENDState::inputNames.begin(), LSEENDState::inputNames.end());
    return names;
}

std::optional<coreml::MLFeatureValue> LSEENDInput::featureValue(const std::string& name) const {
    if (name == "features") return coreml::MLFeatureValue(melFeatures_);
    if (name == "valid_mask") return coreml::MLFeatureValue(decoderMask_);
    for (std::size_t i = 0; i < LSEENDState::inputNames.size(); ++i)
        if (name == LSEENDState::inputNames[i]) return coreml::MLFeatureValue(state_.arrays()[i]);
    return std::nullopt;
}

void LSEENDInput::bindOutputBackings() {
    auto& backings = predictionOptions_.outputBackings;
    backings.clear();
    backings["probs"] = outputProbs_;
    // Output "<name>_new" gets the very array that input "<name>" reads, which is what carries the
    // state to the next prediction.
    for (std::size_t i = 0; i < LSEENDState::inputNames.size(); ++i)
        backings[std::string(LSEENDState::inputNames[i]) + "_new"] = state_.arrays()[i];
}

void LSEENDInput::replaceState(LSEENDState state) {
    state_ = std::move(state);
    // The options still point at the former arrays; without this, predictions would write there
    // and the new state would never advance.
    bindOutputBackings();
}

void LSEENDInput::load(std::span<const float> features, std::span<const float> mask,
                       std::optional<std::int64_t> warmupFrames) {
    copyInto(mask, *decoderMask_);
    copyInto(features, *melFeatures_);
    // Counted from the mask when not given: 0 0 1 1 makes 2. It is set last, so a size mismatch
    // leaves the previous count.
    warmupFrames_ = warmupFrames ? *warmupFrames : std::count(mask.begin(), mask.end(), 0.0f);
}

}  // namespace velomir
