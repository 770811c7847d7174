// Making a recognizer ready from a preloaded shared model set: the set's objects, and this
// stream's own state, caches, output backings and step buffers.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronConfigChecks.hpp"
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include <string>

namespace velomir {

void StreamingNemotronMultilingualAsrManager::loadModels(const SharedNemotronMultilingualModels& shared) {
    Lock lock(mutex_);
    mlConfiguration_ = shared.mlConfiguration;
    config_ = shared.config;
    // The set's configuration was validated by its preload: both ids fit.
    lastToken_ = std::int32_t(config_.blankIdx);
    currentPromptId_ = std::int32_t(config_.defaultPromptId);
    melExtractor_.emplace(int(config_.melFeatures));
    prefetchMelExtractor_.emplace(int(config_.melFeatures));
    encoder_ = shared.encoder;
    decoder_ = shared.decoder;
    joint_ = shared.joint;
    decoderJoint_ = shared.decoderJoint;
    decoderJointArgmax_ = shared.decoderJointArgmax;
    decoderJointNoEncProj_ = shared.decoderJointNoEncProj;
    jointNoEncProjBatched_ = shared.jointNoEncProjBatched;
    tokenizer_ = shared.tokenizer;

    // Its own models' configurations are the set's; none is reported per model.
    modelConfigurations_.clear();
    if (const auto width = batchedJointWidth(jointNoEncProjBatched_.get())) jointNoEncProjBatchedK_ = *width;
    // Fresh caches and decoder state, and this recognizer's own state of the shared encoder when
    // it is stateful.
    resetStatesLocked();

    prepareStepBuffers();
    logger_.info("Nemotron multilingual manager initialized from shared models (" + std::to_string(config_.chunkMs) +
                 "ms chunks).");
}

std::optional<std::int64_t> StreamingNemotronMultilingualAsrManager::batchedJointWidth(const coreml::MLModel* model) {
    if (!model) return std::nullopt;
    const auto& inputs = model->modelDescription().inputDescriptionsByName;
    const auto found = inputs.find("encoder_proj");
    if (found == inputs.end() || !found->second.multiArrayConstraint) return std::nullopt;
    const auto& shape = found->second.multiArrayConstraint->shape;
    if (shape.size() < 2 || shape[1] < 1) return std::nullopt;
    // Every chunk fills a window of K frames: K past a chunk's longest would size windows from
    // the file alone.
    if (shape[1] > nemotronchecks::kMaxFrames)
        throw ASRError::processingFailed("joint_noencproj_batched takes windows of " + std::to_string(shape[1]) +
                                         " frames (its encoder_proj input); at most " +
                                         std::to_string(nemotronchecks::kMaxFrames) +
                                         " are read: rebuild it with a smaller window or remove it");
    return shape[1];
}

StreamingNemotronMultilingualAsrManager::HeldObjects StreamingNemotronMultilingualAsrManager::heldObjects() const {
    Lock lock(mutex_);
    return {encoder_, tokenizer_, encoderState_, encoderStepBuf_};
}

}  // namespace velomir
