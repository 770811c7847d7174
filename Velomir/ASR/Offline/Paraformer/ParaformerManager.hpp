#pragma once
// The Paraformer offline recognizer: a whole clip (or audio file) of 16 kHz mono Mandarin speech
// to text, or to timed segments. One pass: the preprocessor, the encoder over the features padded
// to 128, 256 or 512 frames, the CIF predictor's weight per frame, integrate-and-fire to one
// embedding per token, and the decoder over all of them at once. Only the first 512 frames
// (30.72 s) of a clip are heard, with a warning: callers window longer audio themselves. At most
// 128 tokens are decoded. One call at a time per manager; nothing is kept between calls.
#include "Velomir/ASR/Offline/Paraformer/ParaformerCif.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerModels.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerTimestamps.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

class ParaformerManager {
public:
    using Array = std::shared_ptr<coreml::MLMultiArray>;

    // ParaformerModels::downloadAndLoad, then a manager over the models.
    static ParaformerManager load(ParaformerPrecision precision, DownloadProgressHandler progressHandler = {});
    // ASRError::processingFailed when a model is absent.
    explicit ParaformerManager(ParaformerModels models);

    // The text, possibly empty; word-start marks become spaces, "@@" stays.
    std::string transcribe(const std::filesystem::path& audioFile);
    std::string transcribe(const std::vector<float>& samples);
    // The segments, possibly none, with word pieces joined.
    std::vector<TimestampedSegment> transcribeWithTimestamps(const std::filesystem::path& audioFile);
    std::vector<TimestampedSegment> transcribeWithTimestamps(const std::vector<float>& samples);

    // The steps of one clip, in this order. Each model output is checked before it is read:
    // ASRError::processingFailed names an output that is missing or too small.
    // "features" [1, frames, 560].
    Array runPreprocessor(std::span<const float> samples);
    // "enc_out" [1, ≥ bucket, ≥ 512] of the first `frameCount` frames padded to `bucket`.
    Array runEncoder(const coreml::MLMultiArray& features, std::int64_t frameCount, int bucket);
    // The first `frameCount` weights of "alphas".
    std::vector<float> runCifAlphas(const Array& encoderOutput, std::int64_t frameCount);
    // "logits" [1, ≥ tokenCount, vocabulary] of the rows and embeddings (512 values each).
    Array runDecoder(const FloatRows& frames, std::int64_t frameCount, const FloatRows& embeddings,
                     std::int64_t tokenCount);
    std::string decodeText(const coreml::MLMultiArray& logits, std::size_t tokenCount) const;
    std::vector<TimestampedSegment> buildSegments(const coreml::MLMultiArray& logits, std::size_t tokenCount,
                                                  std::span<const float> alphas, std::span<const float> samples) const;

    // The first `frameCount` rows of `dim` values of an encoder output [1, ≥ frameCount, ≥ dim].
    static FloatRows encoderFrames(const coreml::MLMultiArray& encoderOutput, std::int64_t frameCount,
                                   std::int64_t dim);

private:
    struct DecodedClip {
        Array logits;  // empty when no token fired
        std::size_t tokenCount = 0;
        std::vector<float> alphas;
    };
    DecodedClip decodeClip(std::span<const float> samples);
    // The vocabulary's texts of the first `tokenCount` rows' best ids, ids below 3, unknown ids
    // and (with `withoutEmpty`) empty texts left out.
    std::vector<std::string> tokenTexts(const coreml::MLMultiArray& logits, std::size_t tokenCount,
                                        bool withoutEmpty) const;

    ParaformerModels models_;
    std::mutex mutex_;
};

}  // namespace velomir
