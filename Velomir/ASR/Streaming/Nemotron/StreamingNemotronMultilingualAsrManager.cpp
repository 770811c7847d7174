// The multilingual recognizer's life cycle: creation, the language and its forced prefix, a new
// stream, fresh model state, release.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/EncoderCacheManager.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

// Validated configurations keep these within 32 bits.
std::int32_t narrow(std::int64_t value) {
    // The check comes before the cast, which would otherwise wrap: 2147483648 is refused here
    // instead of becoming -2147483648.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("a 32-bit value was expected, not " + std::to_string(value));
    return std::int32_t(value);
}

}  // namespace

// Members initialize in declaration order, and config_ is declared before lastToken_ and
// currentPromptId_, so both start from the default configuration's blank and prompt ids. The clock
// is held by reference and must outlive the recognizer.
StreamingNemotronMultilingualAsrManager::StreamingNemotronMultilingualAsrManager(
    std::optional<coreml::MLModelConfiguration> configuration, bool statefulModelsSupported,
    const foundation::Clock& clock)
    : audioConverter_(16000.0), statefulModelsSupported_(statefulModelsSupported), clock_(clock),
      smartSpeculativeSetting_([]() -> std::optional<std::string> {
          // The text is copied because later changes to the environment may invalidate the
          // pointer. Unset gives nullopt, while set but empty gives an empty string, so the two
          // stay distinct.
          const char* value = std::getenv("VELOMIR_ENABLE_SMART_SPECULATIVE");
          if (!value) return std::nullopt;
          return std::string(value);
      }()),
      lastToken_(narrow(config_.blankIdx)), currentPromptId_(narrow(config_.defaultPromptId)),
      mlConfiguration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine))) {}

StreamingNemotronMultilingualAsrManager::~StreamingNemotronMultilingualAsrManager() = default;

// Waits for the lock, so the callback cannot be swapped while a chunk is being decoded.
void StreamingNemotronMultilingualAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    Lock lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingNemotronMultilingualAsrManager::setLanguage(std::optional<std::string> code) {
    Lock lock(mutex_);
    // Looked up and narrowed before any field changes: if this throws, the former prompt id and
    // language both stay in force.
    const auto id = narrow(config_.promptId(code));
    currentPromptId_ = id;
    currentLanguageCode_ = std::move(code);
    logger_.info("Prompt id set to " + std::to_string(id) + " for language " + currentLanguageCode_.value_or("auto"));
    // Runs after the new code is stored, since the seed takes its tag from currentLanguageCode_.
    // It continues from the present decoder state; no reset happens here.
    if (useForcedPrefix_) seedForcedPrefixLogged();
}

void StreamingNemotronMultilingualAsrManager::setUseForcedPrefix(bool on) {
    Lock lock(mutex_);
    useForcedPrefix_ = on;
    logger_.info(std::string("Forced prefix ") + (on ? "enabled" : "disabled"));
    if (on) seedForcedPrefixLogged();
}

bool StreamingNemotronMultilingualAsrManager::forcedPrefixEnabled() const {
    Lock lock(mutex_);
    return useForcedPrefix_;
}

void StreamingNemotronMultilingualAsrManager::setPromptId(std::int64_t id) {
    // Narrowed before the lock and the assignment, so an id out of range leaves the current one
    // untouched. The language code is not changed to match.
    const auto narrowed = narrow(id);
    Lock lock(mutex_);
    currentPromptId_ = narrowed;
}

std::int64_t StreamingNemotronMultilingualAsrManager::promptId() const {
    Lock lock(mutex_);
    return currentPromptId_;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::currentLanguageCode() const {
    Lock lock(mutex_);
    return currentLanguageCode_;
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::detectedLanguage() const {
    Lock lock(mutex_);
    return firstDetectedLanguage_;
}

// The throwing way in, for callers that want to see the failure; the setters and reset go through
// seedForcedPrefixLogged instead.
void StreamingNemotronMultilingualAsrManager::seedForcedPrefix() {
    Lock lock(mutex_);
    seedForcedPrefixLocked();
}

// Needs the lock already held. Seeding is an optional head start, so its failure must not undo the
// setter or reset that asked for it.
void StreamingNemotronMultilingualAsrManager::seedForcedPrefixLogged() {
    try {
        seedForcedPrefixLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Forced prefix seeding failed: ") + error.what());
    }
}

// The caller holds mutex_, which is not recursive: locking again here would be undefined
// behaviour. Runs one decoder step on the language's tag and adopts the resulting state, as if the
// tag had just been decoded. With any prerequisite absent it returns silently, which lets
// setLanguage be called before a model is loaded.
void StreamingNemotronMultilingualAsrManager::seedForcedPrefixLocked() {
    // Only the bare decoder is fed: a set of fused decoders alone is never seeded.
    if (!useForcedPrefix_ || !currentLanguageCode_ || !tokenizer_ || !decoder_ || !hState_ || !cState_) return;
    const auto& code = *currentLanguageCode_;
    const auto tag = tokenizer_->langTagTokenId(code);
    if (!tag) {
        logger_.info("Forced prefix: no lang-tag token for " + code + "; skipping seed");
        return;
    }
    const auto tagId = narrow(*tag);
    // One token in a batch of one, hence the [1, 1] shape and a length of 1. The decoder continues
    // from the h and c arrays the stream holds now.
    const coreml::MLDictionaryFeatureProvider input({
        {"token", coreml::MLFeatureValue(int32Scalar(tagId, {1, 1}))},
        {"token_length", coreml::MLFeatureValue(int32Scalar(1))},
        {"h_in", coreml::MLFeatureValue(hState_)},
        {"c_in", coreml::MLFeatureValue(cState_)},
    });
    const auto output = decoder_->asyncPrediction(input);
    const auto hOut = output->featureValue("h_out");
    const auto cOut = output->featureValue("c_out");
    auto h = hOut ? hOut->multiArrayValue() : nullptr;
    auto c = cOut ? cOut->multiArrayValue() : nullptr;
    // Both outputs are checked before either is stored, so h and c cannot come from different
    // steps, and lastToken_ moves only together with them.
    if (!h || !c) {
        logger_.warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return;
    }
    hState_ = std::move(h);
    cState_ = std::move(c);
    lastToken_ = tagId;
    // Fills the language only when none is known yet: if the stream already detected "de", seeding
    // "fr" later leaves "de" reported.
    if (!firstDetectedLanguage_) firstDetectedLanguage_ = code;
    logger_.info("Forced prefix: seeded decoder with lang-tag token id " + std::to_string(tagId) + " for " + code);
}

void StreamingNemotronMultilingualAsrManager::reset() {
    Lock lock(mutex_);
    resetLocked();
}

// Runs with the lock held. The order matters at the end: the detected language is cleared and the
// states are made fresh before seeding, because the seed writes to both and would otherwise be
// wiped. The chosen language, prompt id and vocabulary terms are settings, not stream data, and
// survive.
void StreamingNemotronMultilingualAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    processedChunks_ = 0;
    accumulatedTokenTimings_.clear();
    absoluteFrameBase_ = 0;
    lastFinishTokenTimings_.clear();
    audioBufferOffset_ = 0;
    firstDetectedLanguage_.reset();
    // Clears the bias's progress through the previous stream's tokens while keeping the bias
    // itself.
    if (vocabularyBias_) vocabularyBias_->reset();
    try {
        resetStatesLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
    if (useForcedPrefix_) seedForcedPrefixLogged();
}

void StreamingNemotronMultilingualAsrManager::resetStates() {
    Lock lock(mutex_);
    resetStatesLocked();
}

// Needs all three: the platform's support, a loaded encoder, and at least one state declared in
// its description. An encoder without declared states relies on the explicit cache arrays.
bool StreamingNemotronMultilingualAsrManager::makesEncoderState() const {
    return statefulModelsSupported_ && encoder_ && !encoder_->modelDescription().stateDescriptionsByName.empty();
}

// Split in two so that the decoding state can be renewed on its own, without losing the blank
// rescue's open span and counts.
void StreamingNemotronMultilingualAsrManager::resetStatesLocked() {
    resetDecodingStateLocked();
    resetBlankRescueStateLocked();
}

void StreamingNemotronMultilingualAsrManager::resetDecodingStateLocked() {
    auto caches = EncoderCacheManager::makeInitialCache({config_.cacheChannelShape, config_.cacheTimeShape, {1}});
    cacheChannel_ = std::move(caches.channelCache);
    cacheTime_ = std::move(caches.timeCache);
    cacheLen_ = std::move(caches.cacheLength);
    if (makesEncoderState()) encoderState_ = encoder_->makeState();
    // Overwrites whatever length the cache maker set, so a fresh stream starts at 1. The array has
    // the one-element shape {1} requested above, so index 0 is its whole content.
    if (cacheLen_) cacheLen_->data<std::int32_t>()[0] = 1;
    // These arrays were computed from earlier audio. Left in place, they could put the old
    // stream's mel frames or encoder output in front of the new stream's first chunk.
    melCache_.reset();
    prefetchedMel_.reset();
    prefetchedEncoded_.reset();
    prefetchedEncoderProj_.reset();
    prefetchedCacheChannel_.reset();
    prefetchedCacheTime_.reset();
    prefetchedCacheLen_.reset();
    // Layers, batch of one, hidden size: two layers of 640 units would give [2, 1, 640]. h and c
    // share the shape but get separate arrays.
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    hState_ = EncoderCacheManager::makeZeroedArray(stateShape, coreml::MLMultiArrayDataType::float32);
    cState_ = EncoderCacheManager::makeZeroedArray(stateShape, coreml::MLMultiArrayDataType::float32);
    // The blank stands for "nothing emitted yet", so the first step is not conditioned on a token
    // of the former stream.
    lastToken_ = narrow(config_.blankIdx);
}

// Returns the tracker to frame 0 with no span open. The two reported counts are zeroed as well, so
// they describe the current stream only.
void StreamingNemotronMultilingualAsrManager::resetBlankRescueStateLocked() {
    rescueFrameCursor_ = 0;
    rescueSpanStartFrame_ = 0;
    rescueSpanLastSpeechFrame_ = 0;
    rescueSpanSpeechWindows_ = 0;
    rescueSpanPreRollFrames_ = 0;
    rescueSilentWindowRun_ = 0;
    detectedBlankSpanCount_ = 0;
    blankRescueCount_ = 0;
    rescueSpanOpen_ = false;
    rescueSpanOverflowed_ = false;
    inBlankRescue_ = false;
    rescueSpanAudio_.clear();
    rescuePreRollTail_.clear();
}

void StreamingNemotronMultilingualAsrManager::cleanup() {
    {
        Lock lock(mutex_);
        // Comes first, while the models are still loaded, since it may make encoder state and run
        // the decoder; the releases below then drop the arrays it just made.
        resetLocked();
        melExtractor_.reset();
        prefetchMelExtractor_.reset();
        encoder_.reset();
        decoder_.reset();
        joint_.reset();
        tokenizer_.reset();
        cacheChannel_.reset();
        cacheTime_.reset();
        cacheLen_.reset();
        melCache_.reset();
        hState_.reset();
        cState_.reset();
    }
    logger_.info("StreamingNemotronMultilingualAsrManager resources cleaned up");
}

// Every flag is read under one lock, so the answer describes a single moment. statefulEncoder
// reports that a state object exists, not merely that the encoder declares one.
StreamingNemotronMultilingualAsrManager::LoadedModels StreamingNemotronMultilingualAsrManager::loadedModels() const {
    Lock lock(mutex_);
    return {.encoder = encoder_ != nullptr,
            .statefulEncoder = encoderState_ != nullptr,
            .decoder = decoder_ != nullptr,
            .joint = joint_ != nullptr,
            .decoderJoint = decoderJoint_ != nullptr,
            .decoderJointArgmax = decoderJointArgmax_ != nullptr,
            .decoderJointNoEncProj = decoderJointNoEncProj_ != nullptr,
            .jointNoEncProjBatched = jointNoEncProjBatched_ != nullptr,
            .tokenizer = tokenizer_ != nullptr,
            .jointNoEncProjBatchedK = jointNoEncProjBatchedK_};
}

// Resetting assigns new arrays instead of clearing the old ones, so a StreamState taken earlier
// keeps the former caches and decoder state alive.
StreamingNemotronMultilingualAsrManager::StreamState StreamingNemotronMultilingualAsrManager::streamState() const {
    Lock lock(mutex_);
    return {cacheChannel_, cacheTime_, cacheLen_, hState_, cState_, encoderState_ != nullptr, lastToken_};
}

// Searches the recorded pairs in order and returns a copy of the first match; a stem with no
// record gives nullopt.
std::optional<coreml::MLModelConfiguration> StreamingNemotronMultilingualAsrManager::modelConfiguration(
    std::string_view stem) const {
    Lock lock(mutex_);
    for (const auto& [name, configuration] : modelConfigurations_)
        if (name == stem) return configuration;
    return std::nullopt;
}

// Returned by value, like the other getters here, so the caller holds no reference into data the
// lock protects.
NemotronMultilingualStreamingConfig StreamingNemotronMultilingualAsrManager::config() const {
    Lock lock(mutex_);
    return config_;
}

coreml::MLModelConfiguration StreamingNemotronMultilingualAsrManager::mlConfiguration() const {
    Lock lock(mutex_);
    return mlConfiguration_;
}

std::optional<std::filesystem::path> StreamingNemotronMultilingualAsrManager::modelDirectory() const {
    Lock lock(mutex_);
    return modelDirectory_;
}

bool StreamingNemotronMultilingualAsrManager::appendTerminalPunctuation() const {
    Lock lock(mutex_);
    return appendTerminalPunctuation_;
}

void StreamingNemotronMultilingualAsrManager::setAppendTerminalPunctuation(bool on) {
    Lock lock(mutex_);
    appendTerminalPunctuation_ = on;
}

// Pastes an underscore onto the getter's name to reach its field: chunkCount() returns
// chunkCount_. A new counter therefore needs a field named that way and a matching return type.
#define VELOMIR_NEMOTRON_COUNTER(Type, name) \
    Type StreamingNemotronMultilingualAsrManager::name() const { \
        Lock lock(mutex_); \
        return name##_; \
    }
// resetLocked zeroes only the two blank-span counts at the end of this list; the timings and the
// other counters carry on across a reset, so measure one stream by taking differences.
VELOMIR_NEMOTRON_COUNTER(std::uint64_t, prepNanos)
VELOMIR_NEMOTRON_COUNTER(std::uint64_t, encNanos)
VELOMIR_NEMOTRON_COUNTER(std::uint64_t, decNanos)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, chunkCount)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, vadSkipCount)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, specWindowsTotal)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, specWindowsAllBlank)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, specWindowsHitNonBlank)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, detectedBlankSpanCount)
VELOMIR_NEMOTRON_COUNTER(std::int64_t, blankRescueCount)
#undef VELOMIR_NEMOTRON_COUNTER

}  // namespace velomir
