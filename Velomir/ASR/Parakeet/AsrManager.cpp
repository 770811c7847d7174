/*
 * Keeps the installed model set and answers questions about it, while the recursive mutex guards
 * whatever a new set replaces. The constructor and initialize both go through install, which
 * derives the window lengths, punctuation ids and leading silence from the set; cleanup drops the
 * models again. Work on the process-wide array cache is queued in the background. For the chunk
 * processor, makePeer gives a further manager on the same models and decodeChunk passes a chunk on
 * to the inference pass with recovery.
 */
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLArrayCache.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/RunLoop.hpp"

#include <cstring>

namespace velomir {
namespace {

using coreml::MLMultiArrayDataType;

// Prewarming and clearing the shared array cache run here, so creation and cleanup return at
// once. The cache is made first, so it outlives the queue that drains at exit.
foundation::SerialQueue& arrayCacheQueue() {
    MLArrayCache::shared();
    static foundation::SerialQueue queue("com.velomir.asr.array-cache");
    return queue;
}

std::set<std::int64_t> defaultPunctuationIds() {
    return {ASRConstants::defaultPunctuationTokenIds.begin(),
            ASRConstants::defaultPunctuationTokenIds.end()};
}

}  // namespace

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models)
    : logger_("ASR"), config_(std::move(config)),
      audioConverter_(AudioConverter::defaultTargetFormat(), false),
      progressEmitter_(std::make_shared<ProgressEmitter>()),
      punctuationTokenIds_(defaultPunctuationIds()) {
    // Runs after the initializer list, so the set's own punctuation ids replace the defaults. No
    // lock is taken, since nobody else can reach the object yet.
    if (models) install(std::move(*models));
    // Captures nothing of the manager, so the job may still run after the manager is gone.
    arrayCacheQueue().async([] {
        MLArrayCache::shared().prewarm({{{1, ASRConstants::maxModelSamples}, MLMultiArrayDataType::float32},
                                        {{1}, MLMultiArrayDataType::int32},
                                        {{2, 1, ASRConstants::decoderHiddenSize}, MLMultiArrayDataType::float32}});
    });
    progressEmitter_->stream();
}

AsrManager::~AsrManager() = default;

// Called with the lock held, except from the constructor. Models may be null: without a
// preprocessor the window lengths fall back to their default and the leading silence to 0.
void AsrManager::install(AsrModels models) {
    preprocessorModel_ = models.preprocessor;
    encoderModel_ = models.encoder;
    decoderModel_ = models.decoder;
    jointModel_ = models.joint;
    windowLength_ = preprocessorModel_ ? ModelWindowLength(preprocessorModel_->modelDescription(),
                                                           encoderModel_ ? &encoderModel_->modelDescription() : nullptr)
                                       : ModelWindowLength();
    vocabulary_ = models.vocabulary;
    // Reads the vocabulary just stored, so it has to follow that assignment.
    punctuationTokenIds_ = ASRConstants::punctuationTokenIds(vocabulary_);
    // Atomic, because leadingSilenceSamples() reads it without the lock.
    leadingSilence_ =
        preprocessorModel_ ? ASRConstants::leadingSilenceSamples(preprocessorModel_->modelDescription().creatorDefinedMetadata) : 0;
    // Moved last: the lines above still read from `models`.
    asrModels_ = std::move(models);
}

void AsrManager::initialize(AsrModels models) {
    std::lock_guard lock(mutex_);
    logger_.info("Loading AsrManager with provided models");
    install(std::move(models));
    logger_.info("AsrManager loaded successfully with provided models");
}

// Also leaves the punctuation ids, the leading silence and the prediction options as they were, so
// tokensToText still works afterwards while isAvailable turns false.
void AsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    asrModels_.reset();
    preprocessorModel_.reset();
    encoderModel_.reset();
    decoderModel_.reset();
    jointModel_.reset();
    windowLength_ = ModelWindowLength();
    clearArrayCache();
    logger_.info("AsrManager resources cleaned up");
}

void AsrManager::clearArrayCache() {
    // The queue is serial, so a clear asked for after construction runs after that manager's
    // prewarm and not in the middle of it. The cache is shared, so other managers lose their
    // cached arrays too.
    arrayCacheQueue().async([] { MLArrayCache::shared().clear(); });
}

std::optional<AsrModelVersion> AsrManager::loadedVersion() const {
    std::lock_guard lock(mutex_);
    if (!asrModels_) return std::nullopt;
    return asrModels_->version;
}

int AsrManager::decoderLayerCount() const {
    std::lock_guard lock(mutex_);
    return asrModels_ ? decoderLayers(asrModels_->version) : 2;
}

bool AsrManager::usesMelChunkContext() const {
    // The configuration is const, so the override is read before taking the lock. Without one, no
    // installed set counts as true, and of the versions just the three named below do.
    if (config_.melChunkContextOverride) return *config_.melChunkContextOverride;
    std::lock_guard lock(mutex_);
    if (!asrModels_) return true;
    const auto version = asrModels_->version;
    return version == AsrModelVersion::v2 || version == AsrModelVersion::tdtCtc110m ||
           version == AsrModelVersion::tdtJa;
}

bool AsrManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return isAvailableLocked();
}

// The caller holds the lock.
bool AsrManager::isAvailableLocked() const {
    if (!decoderModel_ || !jointModel_ || !preprocessorModel_) return false;
    // The test for an empty set comes first so that the version is never read from an empty
    // optional. A fused version needs no separate encoder; for the others a missing encoder makes
    // the manager unavailable.
    const bool fusedFrontEnd = !asrModels_ || hasFusedEncoder(asrModels_->version);
    return fusedFrontEnd || encoderModel_ != nullptr;
}

const coreml::MLPredictionOptions& AsrManager::predictionOptions() {
    std::lock_guard lock(mutex_);
    // Filled once and not replaced by initialize or cleanup, so the returned reference stays good
    // after the lock is released.
    if (!predictionOptions_) predictionOptions_.emplace();
    return *predictionOptions_;
}

std::shared_ptr<ProgressEmitter::Stream> AsrManager::progressStream() {
    return progressEmitter_->stream();
}

std::optional<AsrModels> AsrManager::asrModels() const {
    std::lock_guard lock(mutex_);
    return asrModels_;
}

const TokenVocabulary& AsrManager::vocabulary() const {
    std::lock_guard lock(mutex_);
    return vocabulary_;
}

std::set<std::int64_t> AsrManager::punctuationTokenIds() const {
    std::lock_guard lock(mutex_);
    return punctuationTokenIds_;
}

std::shared_ptr<coreml::MLFeatureProvider> AsrManager::preparePreprocessorInput(
    std::span<const float> samples, std::optional<int> validLength) {
    const auto count = static_cast<std::int64_t>(samples.size());
    auto audioSignal = MLArrayCache::shared().getArray({1, count}, MLMultiArrayDataType::float32);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(audioSignal->data<float>(), samples.data(), samples.size() * sizeof(float));
    // The valid length may be shorter than the array: 240000 samples with a `validLength` of 80000
    // give a [1, 240000] signal and an "audio_length" of 80000.
    const auto audioLength = int32Scalar(std::int32_t(validLength.value_or(int(count))));
    return std::make_shared<coreml::MLDictionaryFeatureProvider>(std::map<std::string, coreml::MLFeatureValue>{
        {"audio_signal", coreml::MLFeatureValue(audioSignal)},
        {"audio_length", coreml::MLFeatureValue(audioLength)}});
}

std::string AsrManager::tokensToText(const std::vector<int>& tokenIds) const {
    if (tokenIds.empty()) return {};
    std::lock_guard lock(mutex_);
    return displayText(vocabulary_, tokenIds);
}

std::unique_ptr<ChunkRecognizer> AsrManager::makePeer() const {
    // asrModels() copies the set under this manager's lock; the peer then has a lock of its own,
    // so the two can decode at the same time. After cleanup the peer starts without models.
    return std::make_unique<AsrManager>(config_, asrModels());
}

ChunkDecodeResult AsrManager::decodeChunk(const ChunkDecodeRequest& request, TdtDecoderState& state) {
    // The braces fill InferenceWindow by position, so their order must follow its fields. Swapping
    // contextFrameAdjustment and globalFrameOffset, both frame counts, would still compile and
    // shift the tokens' frames.
    auto [hypothesis, encoderLength] = runInferencePassWithRecovery(
        request.samples, request.unpaddedLength, request.actualAudioFrames, state,
        {request.contextFrameAdjustment, request.isLastChunk, request.globalFrameOffset,
         request.language, request.emitFromFrame, request.startFrame, request.retriesEmptyDecode});
    // `hypothesis` is a structured binding, which is not moved on its own; without std::move the
    // token lists would be copied.
    return {std::move(hypothesis), encoderLength};
}

}  // namespace velomir
