/*
 * Picks a reading label for characters with several readings by scoring them with a Core ML model.
 * predict encodes the text once, then runs the model separately for each position that has
 * candidates, and keeps the best-scored candidate's label. Positions it cannot decide are left out
 * of the result, while a missing output or a wrong shape throws and discards the answers gathered
 * so far.
 */
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velomir {

MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::missingOutput(const std::string& name) {
    return InferenceError(Case::missingOutput, "g2pW model output '" + name + "' is missing");
}

MandarinG2pwModel::InferenceError MandarinG2pwModel::InferenceError::shapeMismatch(const std::string& detail) {
    return InferenceError(Case::shapeMismatch, "g2pW shape mismatch: " + detail);
}

MandarinG2pwModel::MandarinG2pwModel(std::shared_ptr<const coreml::MLModel> model, MandarinBertTokenizer tokenizer,
                                     MandarinPolyphoneCatalog catalog, int maxLength)
    : model_(std::move(model)), tokenizer_(std::move(tokenizer)), catalog_(std::move(catalog)),
      maxLength_(std::max(maxLength, 2)) {}

std::map<int, std::string> MandarinG2pwModel::predict(const std::vector<std::string>& characters,
                                                      const std::vector<int>& positions) const {
    std::map<int, std::string> answers;
    if (positions.empty()) return answers;
    const auto encoded = tokenizer_.encode(characters, maxLength_);
    for (const int position : positions) {
        // Besides invalid positions, this skips characters beyond those the encoding has a token
        // position for.
        if (position < 0 || std::size_t(position) >= characters.size() ||
            std::size_t(position) >= encoded.tokenPositionForChar.size())
            continue;
        const auto* candidates = catalog_.candidates(characters[std::size_t(position)]);
        if (!candidates || candidates->empty()) continue;
        const auto scores = logits(encoded.inputIds, encoded.attentionMask, encoded.tokenTypeIds,
                                   encoded.tokenPositionForChar[std::size_t(position)]);
        // Scores are compared among this character's candidates only: with candidates 0 and 2 and
        // scores 0.1, 0.9, 0.4 the choice is 2, although 1 scores highest. On a tie the earlier
        // candidate stays, and if no candidate has a usable score the first one is taken.
        int best = candidates->front();
        float bestScore = -std::numeric_limits<float>::infinity();
        for (const int candidate : *candidates)
            if (candidate >= 0 && std::size_t(candidate) < scores.size() && bestScore < scores[std::size_t(candidate)]) {
                best = candidate;
                bestScore = scores[std::size_t(candidate)];
            }
        // Without a label the position gets no entry, so the caller can tell it from a decided
        // one.
        if (const auto label = catalog_.label(best)) answers[position] = *label;
    }
    return answers;
}

std::vector<float> MandarinG2pwModel::logits(const std::vector<std::int32_t>& inputIds,
                                             const std::vector<std::int32_t>& attentionMask,
                                             const std::vector<std::int32_t>& tokenTypeIds, int targetPosition) const {
    // The three token arrays share this length; one that differs fails the count check in
    // makeInt32Array.
    const auto length = std::int64_t(inputIds.size());
    const coreml::MLDictionaryFeatureProvider input({
        {"input_ids", coreml::MLFeatureValue(makeInt32Array(inputIds, {1, length}))},
        {"attention_mask", coreml::MLFeatureValue(makeInt32Array(attentionMask, {1, length}))},
        {"token_type_ids", coreml::MLFeatureValue(makeInt32Array(tokenTypeIds, {1, length}))},
        {"target_position", coreml::MLFeatureValue(int32Scalar(std::int32_t(targetPosition)))},
    });
    const auto scores = multiArrayOutput(*model_->asyncPrediction(input), "logits");
    if (!scores) throw InferenceError::missingOutput("logits");
    return floats(*scores);
}

std::shared_ptr<coreml::MLMultiArray> MandarinG2pwModel::makeInt32Array(std::span<const std::int32_t> values,
                                                                        const std::vector<std::int64_t>& shape) {
    std::size_t count = 1;
    // A negative dimension counts as zero, so it cannot turn into a huge unsigned product. Shape
    // {1, 4} needs exactly 4 values.
    for (const auto dimension : shape) count *= std::size_t(std::max<std::int64_t>(dimension, 0));
    if (count != values.size())
        throw InferenceError::shapeMismatch("expected " + std::to_string(count) + " elements for shape " +
                                            coreml::shapeText(shape) + ", got " + std::to_string(values.size()));
    auto array = coreml::MLMultiArray::make(shape, coreml::MLMultiArrayDataType::int32);
    // The count check above keeps this copy within `values`; an empty array has nothing to copy.
    if (count) std::memcpy(array->data<std::int32_t>(), values.data(), count * sizeof(std::int32_t));
    return array;
}

std::vector<float> MandarinG2pwModel::floats(const coreml::MLMultiArray& array) {
    return leadingFloats(array, array.count());
}

}  // namespace velomir
