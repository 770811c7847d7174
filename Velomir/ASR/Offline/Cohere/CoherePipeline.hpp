#pragma once
// The Cohere offline recognizer: a clip of 16 kHz mono samples to text in one of fourteen
// languages. The front end's features, fitted to 3500 frames (35 s), go through the encoder in one
// call; the decoder then runs one token per call, its eight key and value caches handed in and
// taken back out, first over the ten-token task prompt, then greedily (after a repetition penalty
// and n-gram blocking) until the end token or its 108 positions. Longer clips run in 35 s windows
// every 30 s, joined at their longest common run of tokens. Byte pieces ("<0xC3>") are decoded as
// UTF-8. The models come from folders the caller names (CohereModels.cpp); the pipeline itself
// reads no file and writes no log. One call at a time per pipeline.
#include "Velomir/ASR/Offline/Cohere/CohereAsrConfig.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereMelFeatures.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class CoherePipeline {
public:
    enum class DecoderVariant { v2, v1 };
    static std::string_view name(DecoderVariant variant) { return variant == DecoderVariant::v2 ? "v2" : "v1"; }
    static std::string_view modelFileName(DecoderVariant variant);
    // v2 masks its 108 self-attention positions; v1's mask grows by one position a step.
    static bool usesFixedAttentionMask(DecoderVariant variant) { return variant == DecoderVariant::v2; }

    struct LoadedModels {
        std::shared_ptr<coreml::MLModel> encoder;
        std::shared_ptr<coreml::MLModel> decoder;
        TokenVocabulary vocabulary;
        DecoderVariant decoderVariant = DecoderVariant::v2;
    };

    struct TranscriptionResult {
        std::string text;
        std::vector<std::int64_t> tokenIds;  // no prompt, no end token
        double encoderSeconds = 0;
        double decoderSeconds = 0;
        double totalSeconds = 0;
    };

    struct Decoding {
        CohereAsrConfig::Language language = CohereAsrConfig::Language::english;
        int maxNewTokens = 0;           // at least -10
        float repetitionPenalty = 1;    // above 0; 1: off
        int noRepeatNgramSize = 0;      // below 1: off

        // CohereAsrError::invalidInput for a language that is none of the fourteen, maxNewTokens
        // below -10, or a repetition penalty that is not a finite number above 0.
        void validate() const;
        // "language=en, maxNewTokens=200, repetitionPenalty=1, noRepeatNgramSize=0".
        std::string describe() const;
    };

    // The encoder in `encoderDirectory`, the variant's decoder in `decoderDirectory`, vocab.json
    // in `vocabularyDirectory`, both models on `computeUnits`. CohereAsrError::modelNotFound
    // when the decoder file is absent, decodingFailed when the decoder takes no "k_cache_0";
    // the platform's load errors and loadVocabulary's pass through.
    static LoadedModels loadModels(const std::filesystem::path& encoderDirectory,
                                   const std::filesystem::path& decoderDirectory,
                                   const std::filesystem::path& vocabularyDirectory, DecoderVariant variant,
                                   coreml::MLComputeUnits computeUnits);
    // vocab.json: an object of decimal ids (optional sign) to pieces; other keys are skipped.
    // The bounded read's errors (past maxTokenVocabularyBytes) and VocabularyFileError for text
    // that is not JSON pass through; CohereAsrError::modelNotFound("Invalid vocab.json format")
    // for JSON of another shape.
    static TokenVocabulary loadVocabulary(const std::filesystem::path& directory);

    // CohereAsrError::invalidInput for a front end of fewer than 128 mel channels.
    explicit CoherePipeline(CohereMelFeatures melExtractor);

    // The first 35 s of the clip. CohereAsrError::invalidInput for a clip of no whole frame, or a
    // decoding that validate refuses.
    TranscriptionResult transcribe(std::span<const float> audio, const LoadedModels& models, const Decoding& decoding);
    // The whole clip, in windows when it is longer than 35 s.
    TranscriptionResult transcribeLong(std::span<const float> audio, const LoadedModels& models,
                                       const Decoding& decoding);

    // "hidden_states" and the encoder frames that hold audio. `mel` is fitted to 3500 frames.
    std::pair<std::shared_ptr<coreml::MLMultiArray>, int> encode(const std::vector<std::vector<float>>& mel,
                                                                 int validFrames, const coreml::MLModel& encoder);
    // The generated tokens, without the prompt and the end token. `decoderSteps`, when given,
    // counts the decoder calls.
    std::vector<std::int64_t> decode(const std::shared_ptr<coreml::MLMultiArray>& encoderHiddenStates,
                                     int encoderLength, const Decoding& decoding, const coreml::MLModel& decoder,
                                     bool usesFixedAttentionMask, std::size_t vocabularyIds,
                                     int* decoderSteps = nullptr);

    // max(1, min(encoderFrames, ceil(validFrames × capacity / featureFrames))).
    static int encoderLength(int validFrames, int encoderFrames, int featureFrames, int encoderFrameCapacity);

    // Token processing between the model calls (CohereTokenProcessing.cpp).
    static constexpr float bannedScore = -1e9f;
    // Each distinct history id's score: divided by `penalty` when at or above 0, else multiplied.
    static void applyRepetitionPenalty(std::vector<float>& scores, std::span<const std::int64_t> history, float penalty);
    // Bans every id that followed an earlier occurrence of the history's last size - 1 ids.
    static void applyNoRepeatNgram(std::vector<float>& scores, std::span<const std::int64_t> history, int size);
    // The pieces of the ids as text: ids below 5, control pieces ("<|…") and unknown ids left out,
    // byte pieces decoded together as UTF-8 (U+FFFD for each invalid sequence), "▁" as spaces,
    // spaces and tabs trimmed.
    static std::string detokenize(std::span<const std::int64_t> ids, const TokenVocabulary& vocabulary);
    // "<0xHH>" as its byte.
    static std::optional<unsigned char> byteValue(std::string_view piece);
    static std::vector<std::int64_t> mergeTokens(const std::vector<std::int64_t>& accumulated,
                                                 const std::vector<std::int64_t>& next, int searchWindow,
                                                 int minOverlap);

    // The steps of the last decode (for the driver).
    int lastDecoderSteps() const noexcept { return lastDecoderSteps_; }

private:
    std::vector<std::int64_t> decodeWindow(std::span<const float> audio, const LoadedModels& models,
                                           const Decoding& decoding, double& encoderSeconds, double& decoderSeconds);

    CohereMelFeatures melExtractor_;
    std::mutex mutex_;
    int lastDecoderSteps_ = 0;
};

}  // namespace velomir
