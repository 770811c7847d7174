// The bare step path: the prediction network and the joint as two models. The decoder runs on the
// last token and state at every step (also after a blank, on unchanged inputs); its first time
// step goes to the joint beside the frame, and the biased arg-max of the logits is the step's
// token. The decoder's new state is the step's, kept only when the token is committed.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir {

StreamingNemotronMultilingualAsrManager::StepChoice StreamingNemotronMultilingualAsrManager::runBareStepLocked(
    const ArrayRef& token, const ArrayRef& tokenLength, const ChunkDecoding& chunk, const ArrayRef& encoderStep) {
    using coreml::MLFeatureValue;
    const auto decoded = decoder_->asyncPrediction(
        coreml::MLDictionaryFeatureProvider({{"token", MLFeatureValue(token)},
                                             {"token_length", MLFeatureValue(tokenLength)},
                                             {"h_in", MLFeatureValue(chunk.h)},
                                             {"c_in", MLFeatureValue(chunk.c)}}),
        decoderPredictionOptions_.value_or(coreml::MLPredictionOptions{}));
    const auto decoderOut = outputArray(*decoded, "decoder_out");
    auto h = outputArray(*decoded, "h_out");
    auto c = outputArray(*decoded, "c_out");
    if (!decoderOut || !h || !c) throw ASRError::processingFailed("Decoder failed");
    // A separate copy: "decoder_out" may live in a backing the decoder's next call overwrites.
    const auto decoderFrame = copyFirstFrame(*decoderOut, "decoder_out");

    const auto joined = joint_->asyncPrediction(
        coreml::MLDictionaryFeatureProvider(
            {{"encoder", MLFeatureValue(encoderStep)}, {"decoder", MLFeatureValue(decoderFrame)}}),
        jointPredictionOptions_.value_or(coreml::MLPredictionOptions{}));
    const auto logits = outputArray(*joined, "logits");
    if (!logits || logits->count() == 0) throw ASRError::processingFailed("Joint failed");
    return {biasedArgmaxLocked(*logits), std::move(h), std::move(c)};
}

}  // namespace velomir
