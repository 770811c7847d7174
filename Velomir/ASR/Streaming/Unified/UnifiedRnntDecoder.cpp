/*
 * Turns encoder frames into tokens by alternating two models: the joint picks a token for a frame
 * from the prediction network's latest output, and each emitted token goes back through that
 * network before the joint is asked again. The constructor and reset set the starting state;
 * decode works on local handles to it and writes them back after its loop, so consecutive calls
 * continue one stream.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"

#include "Velomir/ASR/Streaming/RnntFrames.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedFeatureProviders.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

}  // namespace

// makeZeroState reads config_, so config_ has to stay declared ahead of hState_ and cState_ in the
// class: members are initialized in declaration order, not in the order of this list.
UnifiedRnntDecoder::UnifiedRnntDecoder(std::shared_ptr<coreml::MLModel> decoderModel,
                                       std::shared_ptr<coreml::MLModel> jointDecisionModel, UnifiedConfig config)
    : decoderModel_(std::move(decoderModel)),
      jointDecisionModel_(std::move(jointDecisionModel)),
      config_(config),
      hState_(makeZeroState()),
      cState_(makeZeroState()),
      lastToken_(std::int32_t(config.blankIdx)) {}

std::shared_ptr<MLMultiArray> UnifiedRnntDecoder::makeZeroState() const {
    auto state = MLMultiArray::make({config_.decoderLayers, 1, config_.decoderHidden}, MLMultiArrayDataType::float32);
    std::fill(state->data<float>(), state->data<float>() + state->count(), 0.0f);
    return state;
}

void UnifiedRnntDecoder::reset() {
    // Both arrays exist before either member changes, so a failed allocation leaves the previous
    // state whole.
    auto h = makeZeroState(), c = makeZeroState();
    hState_ = std::move(h);
    cState_ = std::move(c);
    lastToken_ = std::int32_t(config_.blankIdx);
}

UnifiedRnntDecoder::Step UnifiedRnntDecoder::runDecoder(std::int32_t token, const std::shared_ptr<MLMultiArray>& h,
                                                        const std::shared_ptr<MLMultiArray>& c) const {
    const UnifiedDecoderFeatureProvider input(MLFeatureValue(h), MLFeatureValue(c),
                                              MLFeatureValue(int32Scalar(token, {1, 1})),
                                              MLFeatureValue(int32Scalar(1)));
    const auto result = decoderModel_->prediction(input);
    Step step{multiArrayOutput(*result, "decoder"), multiArrayOutput(*result, "h_out"), multiArrayOutput(*result, "c_out")};
    // All three outputs are required: out feeds the joint, while h and c are the input of the next
    // step.
    if (!step.out || !step.h || !step.c) throw ASRError::processingFailed("Unified decoder failed");
    return step;
}

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const MLMultiArray& encoderOutput,
                                                                     std::int64_t startFrame, std::int64_t endFrame,
                                                                     std::int64_t frameOffset) {
    std::vector<Emission> emissions;
    // The prediction output is not kept between calls, so it is computed again from the last token
    // and the state that came before it. An empty frame range still costs this one run, then
    // returns no emissions and the same state.
    auto next = runDecoder(lastToken_, hState_, cState_);
    auto h = hState_, c = cState_;
    std::int32_t token = lastToken_;
    for (std::int64_t t = startFrame; t < endFrame; ++t) {
        const MLFeatureValue frame(copyFrameColumn(encoderOutput, t));
        // The limit ends a frame on which the blank never comes. With a limit of 2 and answers 5
        // and 7, both are emitted and decoding moves to the next frame.
        for (std::int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const auto result =
                jointDecisionModel_->prediction(UnifiedJointDecisionFeatureProvider(frame, MLFeatureValue(next.out)));
            const auto tokenId = multiArrayOutput(*result, "token_id");
            if (!tokenId || tokenId->count() == 0)
                throw ASRError::processingFailed("Unified joint decision missing token_id");
            const auto k = std::int32_t(tokenId->value(std::size_t(0)));
            // The blank is not fed to the network, so next stays valid and is reused for the
            // following frame.
            if (k == config_.blankIdx) break;
            const auto prob = multiArrayOutput(*result, "token_prob");
            emissions.push_back({k, frameOffset + t, prob && prob->count() > 0 ? float(prob->value(std::size_t(0))) : 0.0f});
            // h and c stay one step behind next and must be taken before next is overwritten.
            // After emitting 5 and then 7, they hold the state after 5 and token is 7, so running
            // 7 from them gives next again.
            h = next.h;
            c = next.c;
            next = runDecoder(k, next.h, next.c);
            token = k;
        }
    }
    lastToken_ = token;
    hState_ = std::move(h);
    cState_ = std::move(c);
    return emissions;
}

}  // namespace velomir
