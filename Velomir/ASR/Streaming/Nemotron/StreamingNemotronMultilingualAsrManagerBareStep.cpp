// The bare step path: the prediction network and the joint as two models. The decoder runs on the
// last token and state at every step (also after a blank, on unchanged inputs); its first time
// step goes to the joint beside the frame, and the biased arg-max of the logits is the step's
// token. The decoder's new state is the step's, kept only when the token is committed. The step
// loop runs both with their prediction options; a hit frame's drain with default ones.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

namespace velomir {

StreamingNemotronMultilingualAsrManager::StepChoice StreamingNemotronMultilingualAsrManager::runBareStepLocked(
    const ArrayRef& token, const ArrayRef& tokenLength, const ChunkDecoding& chunk, const ArrayRef& encoderStep,
    const StepPathFailures& failures) {
    const auto optionsOf = [&](const std::optional<coreml::MLPredictionOptions>& options) {
        return failures.bareOptions ? options.value_or(coreml::MLPredictionOptions{}) : coreml::MLPredictionOptions{};
    };
    using coreml::MLFeatureValue;
    const auto decoded = decoder_->asyncPrediction(
        coreml::MLDictionaryFeatureProvider({{"token", MLFeatureValue(token)},
                                             {"token_length", MLFeatureValue(tokenLength)},
                                             {"h_in", MLFeatureValue(chunk.h)},
                                             {"c_in", MLFeatureValue(chunk.c)}}),
        optionsOf(decoderPredictionOptions_));
    const auto decoderOut = multiArrayOutput(*decoded, "decoder_out");
    auto h = multiArrayOutput(*decoded, "h_out");
    auto c = multiArrayOutput(*decoded, "c_out");
    if (!decoderOut || !h || !c) throw ASRError::processingFailed(failures.decoder);
    // A separate copy: "decoder_out" may live in a backing the decoder's next call overwrites.
    const auto decoderFrame = copyFirstFrame(*decoderOut, "decoder_out");

    const auto joined = joint_->asyncPrediction(
        coreml::MLDictionaryFeatureProvider(
            {{"encoder", MLFeatureValue(encoderStep)}, {"decoder", MLFeatureValue(decoderFrame)}}),
        optionsOf(jointPredictionOptions_));
    const auto logits = multiArrayOutput(*joined, "logits");
    if (!logits || logits->count() == 0) throw ASRError::processingFailed(failures.joint);
    return {biasedArgmaxLocked(*logits), std::move(h), std::move(c)};
}

}  // namespace velomir
