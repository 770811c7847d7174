#pragma once
// The multilingual Nemotron streaming recognizer: one stream's loaded models, carried model
// state, audio buffer and recognized tokens. A caller makes it, loads a model folder into it
// (loadModels, which ends with a warm-up), chooses the language (its prompt id goes to the
// encoder with every chunk) and whether the decoder starts from the language's tag, then feeds
// audio.
//
// The model folder (StreamingNemotronMultilingualAsrManagerLoading.cpp), read in this order, each
// model "<name>.mlmodelc" or a package "<name>.mlpackage" compiled once and kept beside it:
//   metadata.json            the configuration (validated before anything is sized from it)
//   encoder                  required; VELOMIR_ENCODER_CU may set its compute units
//   decoder, joint           the bare step models (VELOMIR_DECODER_CU, VELOMIR_JOINT_CU)
//   decoder_joint_argmax     triple fusion, B2 (VELOMIR_DECODERJOINT_CU)
//   decoder_joint_noencproj  B3, only without B2
//   decoder_joint            merged, B1, only without B2 and B3
//   joint_noencproj_batched  the batched joint of the speculative path (VELOMIR_JOINT_BATCHED_CU);
//                            refused without both bare models, whose decoder that path runs
//   tokenizer.json           the vocabulary, with the configuration's language-tag ids
// An override's value, upper-cased, is CPU or CPU_ONLY, CPU_AND_GPU, ALL or CPU_AND_NE; the model
// then loads with those units alone (nothing else of the base configuration). The environment is
// read when a rule is applied, never kept.
//
// Forced prefix: with it on and a language chosen, the bare decoder is run once on the
// language's tag ("<code>") so the stream starts in that language; that happens at setLanguage,
// at setUseForcedPrefix(true), at reset and at cleanup, never at loading.
//
// Custom vocabulary (StreamingNemotronMultilingualAsrManagerVocabulary.cpp): the terms become a
// NemotronVocabularyBias when a tokenizer is loaded (at setVocabularyTerms, or when a folder
// loads). It needs a step decoder that returns logits: with only the fused arg-max model, the
// folder's decoder_joint is loaded for it, or biasing is off (logged as an error).
//
// Audio (StreamingNemotronMultilingualAsrManagerAudio.cpp): 16 kHz samples are buffered and cut
// into chunks of chunkMelFrames × 160 samples; each chunk is decoded with the following one as
// its look-ahead when the buffer already holds it. finish() decodes every whole chunk left, then
// the rest padded with zeros, and returns the text of the tokens since the last finish or reset,
// optionally capitalized and closed with a stop suited to the language. The stream's model state
// and time base go on after finish until reset().
//
// One chunk (StreamingNemotronMultilingualAsrManagerChunk.cpp): the RMS voice gate
// (NemotronVoiceGate) may skip a quiet one; otherwise its mel frames go to the encoder behind the
// frames carried from the chunk before, with the caches (or the encoder's state) and the prompt
// id, unless the previous chunk already encoded it on a second thread (the prefetch, which works
// on copies and is always joined before the chunk returns; VELOMIR_DISABLE_TRIPLE_STAGE, any
// value, turns it off). The frames are decoded greedily, at most 10 tokens a frame, each step by
// the first path the loaded models allow (StreamingNemotronMultilingualAsrManagerSteps.cpp): B3+B1
// (decoder_joint_noencproj on the projected frame), B2 (decoder_joint_argmax, unless a vocabulary
// bias needs logits), B1 (decoder_joint), or the bare decoder and joint. Every token is committed
// at once (StreamingNemotronMultilingualAsrManagerCommit.cpp): ids, timing on the 80 ms grid
// (tags get none), the bias's history, the first tag's language. The decoder state is written back
// only when the whole chunk succeeded. With the batched joint loaded and projected frames, the
// chunk is decoded speculatively instead (StreamingNemotronMultilingualAsrManagerBatchedJoint.cpp:
// K frames a window, blank runs passed over, a hit frame drained by the step paths).
//
// Blank-span rescue (StreamingNemotronMultilingualAsrManagerBlankRescue.cpp): loud stretches that
// decoded to no word are decoded again from a fresh state and their tokens spliced in by time;
// the live stream's state is saved and restored around that second pass.
//
// Serialized: every public call holds the recognizer's lock for its whole length and blocks on
// the models. The partial callback runs inside the call that decoded the chunk, under that lock:
// it must not call the recognizer. Logs under "NemotronMultilingualStreaming".
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronVocabularyBias.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace avfoundation {
class AVAudioPCMBuffer;
}
namespace coreml {
class MLFeatureProvider;
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class NemotronMultilingualTokenizer;
struct SharedNemotronMultilingualModels;

class StreamingNemotronMultilingualAsrManager {
public:
    // Without a configuration: CPU and Neural Engine, low-precision GPU accumulation allowed.
    // `statefulModelsSupported` is the platform's gate of a stateful encoder; `clock` times the
    // stage counters. Logs nothing.
    explicit StreamingNemotronMultilingualAsrManager(
        std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
        bool statefulModelsSupported = coreml::statefulModelsSupported(),
        const foundation::Clock& clock = foundation::SystemClock::shared());
    ~StreamingNemotronMultilingualAsrManager();
    StreamingNemotronMultilingualAsrManager(const StreamingNemotronMultilingualAsrManager&) = delete;
    StreamingNemotronMultilingualAsrManager& operator=(const StreamingNemotronMultilingualAsrManager&) = delete;

    void setPartialCallback(StreamingTranscriptCallback callback);

    // The prompt id of `code` (config.promptId), logged "Prompt id set to N for language CODE"
    // ("auto" for none); re-seeds when the forced prefix is on. A seeding failure is logged,
    // never thrown.
    void setLanguage(std::optional<std::string> code);
    // Logs "Forced prefix enabled" / "disabled"; seeds when switched on.
    void setUseForcedPrefix(bool on);
    bool forcedPrefixEnabled() const;
    // The prompt id alone: no log, no seeding. std::out_of_range for one outside 32 bits.
    void setPromptId(std::int64_t id);
    std::int64_t promptId() const;
    std::optional<std::string> currentLanguageCode() const;
    // The stream's language: the first language tag decoded, or the forced prefix's.
    std::optional<std::string> detectedLanguage() const;

    // Loads the model folder (see above), resets the stream and warms the models up. Throws
    // ASRError::processingFailed for a folder without metadata.json or encoder, a configuration
    // out of bounds, or a batched joint without the bare decoder and joint; the model and
    // tokenizer errors unchanged. A failed load keeps what it had stored until then.
    void loadModels(const std::filesystem::path& from);
    // Made ready from a preloaded set (StreamingNemotronMultilingualAsrManagerShared.cpp): shares
    // its models, tokenizer and configuration, copies its configuration record and makes only
    // this stream's encoder state, caches, decoder state, output backings and step buffers. No
    // file is read, no warm-up runs, the vocabulary bias stays as it was (set the terms again
    // after), and the prompt id returns to the default while the chosen language stays: call
    // setLanguage after it. The audio and tokens stay as they were (reset() for a new stream).
    // Throws resetStates' error.
    void loadModels(const SharedNemotronMultilingualModels& shared);

    // A new stream on the loaded models: audio, tokens, timings and language emptied, fresh
    // model state, the forced prefix seeded again; failures are logged.
    void reset();
    // Feeds the current language's tag to the bare decoder (see above). Throws the prediction's
    // or an array's error; anything missing, or no tag for the code, is no error.
    void seedForcedPrefix();
    // reset, then releases the extractors, encoder, bare models, tokenizer, caches and decoder
    // state; logs "StreamingNemotronMultilingualAsrManager resources cleaned up".
    void cleanup();
    // Fresh encoder caches (cache length 1), encoder state, decoder state and last token.
    // Throws the array's error.
    void resetStates();

    // The location of one model of `folder` to load (with loadLocatedModel): the compiled
    // folder, or the package compiled once and kept beside it (in the temporary folder when
    // the folder is read-only, removed once loaded). ASRError::processingFailed "Could not find
    // C or P in F" when neither is there; the compiler's error unchanged.
    LocatedModel compileModelIfNeeded(const std::filesystem::path& folder, std::string_view compiledName,
                                      std::string_view packageName) const;

    // The configuration to load one model with: `base`, or a new one with the compute units the
    // variable `envKey` names (logged "KEY=VALUE → MLComputeUnits.N"; an unknown value is
    // logged as a warning and gives `base`).
    static coreml::MLModelConfiguration computeUnitsOverride(std::string_view envKey,
                                                             const coreml::MLModelConfiguration& base,
                                                             const AppLogger& logger);
    // The refusal of a batched joint without both bare models, whose decoder its path steps.
    static const std::string_view batchedJointWithoutBareModels;
    // The frames per call of a batched joint: the second dimension of its "encoder_proj" input
    // when that is known and positive; throws ASRError::processingFailed past
    // nemotronchecks::kMaxFrames.
    static std::optional<std::int64_t> batchedJointWidth(const coreml::MLModel* model);
    // Present and, lower-cased as it stands, "0", "false" or "no".
    static bool isExplicitlyFalse(std::optional<std::string_view> value);
    // Options whose output backings hold an array for every multi-array output of known shape
    // but the state outputs; none without a model or without such an output.
    static std::optional<coreml::MLPredictionOptions> makeOutputBackingOptions(const coreml::MLModel* model);

    // Converts to 16 kHz mono and stores the samples without decoding; the converter's error
    // leaves nothing stored.
    void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer);
    // Converts, then processAudio.
    std::string processBuffer(const avfoundation::AVAudioPCMBuffer& buffer);
    // Buffers the samples and decodes every whole chunk; always returns "" (the text comes by the
    // partial callback and currentTranscript). ASRError::notInitialized without a decode path,
    // mel front end or encoder (nothing stored). A failing chunk stays pending; the chunks before
    // it keep their tokens.
    std::string processAudio(std::span<const float> samples);
    // ASRError::notInitialized as processAudio, or without a tokenizer. Decodes what is pending
    // (whole chunks, then the rest padded with zeros) and returns the utterance's text; its
    // timings move to lastFinishTokenTimings. A failure keeps the tokens accumulated.
    std::string finish();
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings();
    // The transcript so far (no terminal punctuation); "" without a tokenizer.
    std::string currentTranscript();
    // The timings since the last finish or reset.
    std::vector<TokenTiming> tokenTimings() const;
    struct FinishSummary {
        std::int64_t tokenCount = 0;  // language tags included
        std::optional<std::string> detectedLanguage;
        std::int64_t processedChunks = 0;
        bool operator==(const FinishSummary&) const = default;
    };
    FinishSummary lastFinishSummary() const;
    // Samples buffered and not yet decoded.
    std::size_t pendingSampleCount() const;
    std::int64_t processedChunks() const;
    // The text capitalized, closed with "。" for a language beginning "zh" or "ja" and "."
    // otherwise, unless it ends in one of . ! ? 。 ！ ？ …; a blank text is returned as given.
    static std::string appendingTerminalPunctuation(const std::string& text, const std::optional<std::string>& language);

    // Stores the terms (none: no vocabulary) and rebuilds the bias for the loaded models; logs
    // what it did, never throws.
    void setVocabularyTerms(std::vector<CustomVocabularyTerm> terms);
    // A bias is set and a logits-producing step decoder is loaded: decoder_joint, or both the
    // bare decoder and joint.
    bool canApplyVocabularyBias() const;
    // The token a step's logits choose: the first index of their maximum, unless a candidate's
    // logit plus its bonus beats that maximum strictly (ids past the logits passed over). With
    // VELOMIR_BIAS_LOG on a flip writes "bias-flip: 'PIECE'(LOGIT) -> 'PIECE'(LOGIT)" to
    // standard error.
    std::int64_t biasedArgmax(const coreml::MLMultiArray& logits);
    // The bias's candidates for its current tail; none without a bias.
    std::optional<std::vector<NemotronVocabularyBias::Candidate>> vocabularyCandidates();

    // What the recognizer holds, for callers that report it.
    struct LoadedModels {
        bool encoder = false, statefulEncoder = false, decoder = false, joint = false, decoderJoint = false,
             decoderJointArgmax = false, decoderJointNoEncProj = false, jointNoEncProjBatched = false,
             tokenizer = false;
        std::int64_t jointNoEncProjBatchedK = 8;
    };
    LoadedModels loadedModels() const;
    // The stream's model state as it stands (the arrays themselves, not copies).
    struct StreamState {
        std::shared_ptr<const coreml::MLMultiArray> cacheChannel, cacheTime, cacheLen, hState, cState;
        bool hasEncoderState = false;
        std::int32_t lastToken = 0;
    };
    StreamState streamState() const;
    // The objects a recognizer holds: the ones it shares with a model set, and its own.
    struct HeldObjects {
        std::shared_ptr<const coreml::MLModel> encoder;
        std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
        std::shared_ptr<const coreml::MLState> encoderState;
        std::shared_ptr<const coreml::MLMultiArray> encoderStepBuf;
    };
    HeldObjects heldObjects() const;
    // The configuration a model was loaded with, by file stem ("encoder", "decoder_joint", ...).
    std::optional<coreml::MLModelConfiguration> modelConfiguration(std::string_view stem) const;

    NemotronMultilingualStreamingConfig config() const;
    coreml::MLModelConfiguration mlConfiguration() const;
    std::optional<std::filesystem::path> modelDirectory() const;
    bool appendTerminalPunctuation() const;
    void setAppendTerminalPunctuation(bool on);

    std::uint64_t prepNanos() const;
    std::uint64_t encNanos() const;
    std::uint64_t decNanos() const;
    std::int64_t chunkCount() const;
    std::int64_t vadSkipCount() const;
    std::int64_t specWindowsTotal() const;
    std::int64_t specWindowsAllBlank() const;
    std::int64_t specWindowsHitNonBlank() const;
    std::int64_t detectedBlankSpanCount() const;
    std::int64_t blankRescueCount() const;
    // Any Unicode scalar of `text` is a letter, mark or number, of any script.
    static bool containsAlphanumeric(std::string_view text);

private:
    using Lock = std::lock_guard<std::mutex>;
    using ModelRef = std::shared_ptr<coreml::MLModel>;
    using ArrayRef = std::shared_ptr<coreml::MLMultiArray>;

    // One chunk's decoding: the decoder state taken at its start and moved on by each emission,
    // the tokens it emitted, and the encoder's frames.
    struct ChunkDecoding {
        ArrayRef h, c;
        std::int32_t lastToken = 0;
        std::vector<std::int64_t> tokens;
        ArrayRef encoded, encoderProj;  // [1, D, T]; [1, T, Dp] when the encoder gives it
        std::int64_t frames = 0;
    };
    // What one step of a decode path chose, with the state that produced it.
    struct StepChoice {
        std::int64_t token = 0;
        ArrayRef h, c;
    };
    // The following chunk's encoder output and the encoder state after it, made by the prefetch.
    struct NextChunkEncoding {
        ArrayRef encoded, encoderProj, cacheChannel, cacheTime, cacheLen, melCache;
    };
    struct PrefetchInputs;
    // The failure messages of one caller of the step paths, and whether its bare path runs with
    // the bare models' prediction options.
    struct StepPathFailures {
        const char *projected, *argmax, *merged, *decoder, *joint;
        bool bareOptions;
    };
    struct RescueSnapshot;
    static constexpr std::size_t kEncoderFrameSamples = 1280;  // one 80 ms encoder frame at 16 kHz

    // Audio (StreamingNemotronMultilingualAsrManagerAudio.cpp).
    bool hasDecodePathLocked() const;
    void requireStreamModelsLocked() const;
    // Decodes every whole chunk pending, each with its look-ahead when buffered.
    void decodeWholeChunksLocked();
    // One chunk through processChunkLocked, `consume` once it is decoded, then the blank-span
    // rescue's tracking of it (whose failure leaves the chunk consumed).
    void decodeTrackedChunkLocked(std::span<const float> chunk, std::optional<std::span<const float>> next,
                                  const std::function<void()>& consume);
    std::size_t chunkSampleCount() const;
    // Chunks (StreamingNemotronMultilingualAsrManagerChunk.cpp).
    void processChunkLocked(std::span<const float> samples, std::optional<std::span<const float>> nextSamples);
    // The gate's decision for a chunk, with its counters: false when the chunk is skipped.
    bool voiceGatePassesLocked(std::span<const float> samples);
    void encodeChunkLocked(std::span<const float> samples, ChunkDecoding& chunk);
    static std::optional<NextChunkEncoding> prefetchNextChunk(const PrefetchInputs& inputs);
    std::uint64_t nowNanos() const;
    // Steps (StreamingNemotronMultilingualAsrManagerSteps.cpp).
    void runStepLoopLocked(ChunkDecoding& chunk);
    StepChoice runFusedStepLocked(const coreml::MLModel& model, const std::optional<coreml::MLPredictionOptions>& options,
                                  bool returnsTokenId, const ArrayRef& token, const ArrayRef& tokenLength,
                                  const ChunkDecoding& chunk, const char* frameInput, const ArrayRef& frame,
                                  const char* failure);
    StepChoice runBareStepLocked(const ArrayRef& token, const ArrayRef& tokenLength, const ChunkDecoding& chunk,
                                 const ArrayRef& encoderStep, const StepPathFailures& failures);
    // One step at the frame by the first path the loaded models allow (projectedStep null: no B3).
    StepChoice runStepLocked(const ArrayRef& token, const ArrayRef& tokenLength, const ChunkDecoding& chunk,
                             const ArrayRef& encoderStep, const ArrayRef& projectedStep,
                             const StepPathFailures& failures);
    // The "token" and "token_length" inputs for `token`: the reusable buffers, or new arrays.
    std::pair<ArrayRef, ArrayRef> tokenInputsLocked(std::int32_t token, bool fresh) const;
    // Speculative (StreamingNemotronMultilingualAsrManagerBatchedJoint.cpp).
    bool speculativeDecodingChosenLocked(const ChunkDecoding& chunk) const;
    void decodeChunkSpeculativelyLocked(ChunkDecoding& chunk);
    void drainHitFrameLocked(std::int64_t frame, ChunkDecoding& chunk);
    // Commit (StreamingNemotronMultilingualAsrManagerCommit.cpp).
    void commitEmittedToken(std::int64_t id, std::int64_t frame, ArrayRef h, ArrayRef c, ChunkDecoding& chunk);
    void recordTokenTiming(std::int64_t id, std::int64_t frame);
    std::optional<std::string> languageTagText(std::int64_t id) const;

    void resetLocked();
    void resetStatesLocked();
    // The model state of a fresh stream: caches (length 1), encoder state, no mel carry or
    // prefetched arrays, zero decoder state, the blank as last token; not the rescue tracker,
    // tokens, time base or gate counters. Throws the allocation error (the caches unchanged then).
    void resetDecodingStateLocked();
    void resetBlankRescueStateLocked();
    void seedForcedPrefixLocked();
    // seedForcedPrefixLocked with its failure logged ("Forced prefix seeding failed: ...").
    void seedForcedPrefixLogged();
    bool makesEncoderState() const;

    // Loading (StreamingNemotronMultilingualAsrManagerLoading.cpp).
    void loadModelsLocked(const std::filesystem::path& from);
    // The optional model `stem` when its compiled folder or package is there, loaded with the
    // override of `envKey` (none: the base configuration); null when absent.
    ModelRef loadOptionalModel(const std::filesystem::path& folder, std::string_view stem,
                               std::optional<std::string_view> envKey);
    void logSmartSpeculativeStatus() const;
    // The loaded models' output-backing options, then the step buffers (makeStepBuffers).
    void prepareStepBuffers();
    void makeStepBuffers();
    // Vocabulary (StreamingNemotronMultilingualAsrManagerVocabulary.cpp).
    void configureVocabularyBias();
    void loadDecoderJointForVocabulary();
    bool canApplyVocabularyBiasLocked() const;
    std::int64_t biasedArgmaxLocked(const coreml::MLMultiArray& logits);
    // The "bias-flip" line, when VELOMIR_BIAS_LOG is on.
    void logBiasFlip(std::int64_t raw, float rawLogit, std::int64_t chosen, float chosenLogit) const;
    // Blank rescue (StreamingNemotronMultilingualAsrManagerBlankRescue.cpp).
    static bool blankRescueActive();
    void accumulateRescueSpanLocked(std::span<const float> samples, std::int64_t startFrame);
    void closeRescueSpanLocked();
    void runBlankRescueLocked(const std::vector<float>& audio, std::int64_t firstFrame, std::int64_t endFrame);
    // Warm-up (StreamingNemotronMultilingualAsrManagerWarmUp.cpp): one prediction of each
    // model a chunk starts with, on zeros; never fails, changes no field.
    void warmUp() const;

    const AppLogger logger_{"NemotronMultilingualStreaming"};
    const AudioConverter audioConverter_;
    const bool statefulModelsSupported_;
    const foundation::Clock& clock_;
    // VELOMIR_ENABLE_SMART_SPECULATIVE as it was when the recognizer was made, read that once.
    const std::optional<std::string> smartSpeculativeSetting_;
    mutable std::mutex mutex_;

    std::optional<NemotronMelExtractor> melExtractor_, prefetchMelExtractor_;
    ModelRef encoder_, decoder_, joint_, decoderJoint_, decoderJointArgmax_, decoderJointNoEncProj_,
        jointNoEncProjBatched_;
    std::int64_t jointNoEncProjBatchedK_ = 8;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer_;
    NemotronMultilingualStreamingConfig config_;
    bool appendTerminalPunctuation_ = false;
    std::vector<float> audioBuffer_;
    std::size_t audioBufferOffset_ = 0;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<CustomVocabularyTerm> vocabularyTerms_;
    std::optional<NemotronVocabularyBias> vocabularyBias_;
    std::optional<std::filesystem::path> modelDirectory_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::optional<std::string> firstDetectedLanguage_;
    ArrayRef cacheChannel_, cacheTime_, cacheLen_;
    std::shared_ptr<coreml::MLState> encoderState_;
    ArrayRef melCache_, prefetchedMel_;
    std::optional<coreml::MLPredictionOptions> encoderPredictionOptions_, decoderPredictionOptions_,
        jointPredictionOptions_, decoderJointPredictionOptions_, decoderJointArgmaxPredictionOptions_,
        decoderJointNoEncProjPredictionOptions_, jointNoEncProjBatchedPredictionOptions_;
    ArrayRef encoderStepBuf_, encoderProjStepBuf_, tokenInputBuf_, tokenLenBuf_;
    ArrayRef encProjBatchReusable_;  // the speculative window [1, K, 640]
    ArrayRef prefetchedEncoded_, prefetchedEncoderProj_, prefetchedCacheChannel_, prefetchedCacheTime_,
        prefetchedCacheLen_;
    std::uint64_t prepNanos_ = 0, encNanos_ = 0, decNanos_ = 0;
    std::int64_t chunkCount_ = 0, vadConsecutiveLowChunks_ = 0, vadSkipCount_ = 0, specWindowsTotal_ = 0,
                 specWindowsAllBlank_ = 0, specWindowsHitNonBlank_ = 0;
    // The blank rescue's span tracker.
    std::int64_t rescueFrameCursor_ = 0;
    bool rescueSpanOpen_ = false;
    std::int64_t rescueSpanStartFrame_ = 0, rescueSpanLastSpeechFrame_ = 0, rescueSpanSpeechWindows_ = 0,
                 rescueSpanPreRollFrames_ = 0, rescueSilentWindowRun_ = 0;
    std::vector<float> rescueSpanAudio_;
    bool rescueSpanOverflowed_ = false;
    std::vector<float> rescuePreRollTail_;
    bool inBlankRescue_ = false;
    std::int64_t detectedBlankSpanCount_ = 0, blankRescueCount_ = 0;
    ArrayRef hState_, cState_;
    std::int32_t lastToken_;
    std::int32_t currentPromptId_;
    std::optional<std::string> currentLanguageCode_;
    bool useForcedPrefix_ = false;
    StreamingTranscriptCallback partialCallback_;
    std::int64_t processedChunks_ = 0;
    std::int64_t lastFinishTokenCount_ = 0, lastFinishProcessedChunks_ = 0;
    std::optional<std::string> lastFinishDetectedLanguage_;
    coreml::MLModelConfiguration mlConfiguration_;
    // The configuration each model was loaded with, by file stem.
    std::vector<std::pair<std::string, coreml::MLModelConfiguration>> modelConfigurations_;
};

}  // namespace velomir
