// The warm-up at the end of a folder load: one prediction of the encoder, of the first step
// decoder the set offers (triple fusion, merged, or the bare decoder and joint) and of the
// batched joint, on zeros, the blank and the fresh stream state, every result dropped. The B3
// model is not run. A prediction that fails is passed over; nothing is reported but the closing
// line, and no field changes (only the batched joint's output backings receive its output).
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <map>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using Features = std::map<std::string, MLFeatureValue>;

std::shared_ptr<MLMultiArray> filled(const coreml::MLShape& shape, MLMultiArrayDataType type, double value) {
    auto array = MLMultiArray::make(shape, type);
    fill(*array, value);
    return array;
}

void predictIgnoringFailure(const coreml::MLModel& model, Features features,
                            const coreml::MLPredictionOptions& options = {}) {
    try {
        model.asyncPrediction(coreml::MLDictionaryFeatureProvider(std::move(features)), options);
    } catch (const std::exception&) {
        // A warm-up failure is the first chunk's to report.
    }
}

}  // namespace

void StreamingNemotronMultilingualAsrManager::warmUp() const {
    if (!encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_) return;
    constexpr std::int64_t kDecoderWidth = 640;  // the joints' fixed width, not decoderHidden

    try {
        predictIgnoringFailure(
            *encoder_, {{"mel", MLFeatureValue(filled({1, config_.melFeatures, config_.totalMelFrames},
                                                      MLMultiArrayDataType::float32, 0))},
                        {"mel_length", MLFeatureValue(filled({1}, MLMultiArrayDataType::int32, double(config_.totalMelFrames)))},
                        {"cache_channel", MLFeatureValue(cacheChannel_)},
                        {"cache_time", MLFeatureValue(cacheTime_)},
                        {"cache_len", MLFeatureValue(cacheLen_)},
                        {"prompt_id", MLFeatureValue(filled({1}, MLMultiArrayDataType::int32, currentPromptId_))}});
    } catch (const std::exception&) {
        // An input that cannot be made skips the encoder only.
    }

    std::shared_ptr<MLMultiArray> token, tokenLength, encoderFrame;
    try {
        token = filled({1, 1}, MLMultiArrayDataType::int32, double(config_.blankIdx));
        tokenLength = filled({1}, MLMultiArrayDataType::int32, 1);
        encoderFrame = filled({1, config_.encoderDim, 1}, MLMultiArrayDataType::float32, 0);
    } catch (const std::exception&) {
        return;
    }
    const Features step{{"token", MLFeatureValue(token)},
                        {"token_length", MLFeatureValue(tokenLength)},
                        {"h_in", MLFeatureValue(hState_)},
                        {"c_in", MLFeatureValue(cState_)}};
    auto withEncoder = step;
    withEncoder.emplace("encoder", MLFeatureValue(encoderFrame));
    if (const auto& fused = decoderJointArgmax_ ? decoderJointArgmax_ : decoderJoint_) {
        predictIgnoringFailure(*fused, withEncoder);
    } else if (decoder_ && joint_) {
        predictIgnoringFailure(*decoder_, step);
        try {
            const auto decoderColumn = filled({1, kDecoderWidth, 1}, MLMultiArrayDataType::float32, 0);
            predictIgnoringFailure(*joint_, {{"encoder", MLFeatureValue(encoderFrame)},
                                             {"decoder", MLFeatureValue(decoderColumn)}});
        } catch (const std::exception&) {
        }
    }

    if (jointNoEncProjBatched_) {
        try {
            const auto projected =
                filled({1, jointNoEncProjBatchedK_, kDecoderWidth}, MLMultiArrayDataType::float32, 0);
            const auto decoderColumn = filled({1, kDecoderWidth, 1}, MLMultiArrayDataType::float32, 0);
            predictIgnoringFailure(*jointNoEncProjBatched_,
                                   {{"encoder_proj", MLFeatureValue(projected)}, {"decoder", MLFeatureValue(decoderColumn)}},
                                   jointNoEncProjBatchedPredictionOptions_.value_or(coreml::MLPredictionOptions{}));
        } catch (const std::exception&) {
        }
    }
    logger_.info("Model warm-up complete");
}

}  // namespace velomir
