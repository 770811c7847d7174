#pragma once
// The Canary offline recognizer: a whole clip (or audio file) of 16 kHz mono samples to text.
// Clips are cut into 15 s windows every 12 s; per window the preprocessor, the encoder, then the
// decoder and projection once per token, greedily after a fixed prompt of control tokens, until
// the end token or the decoder's last position; the windows' tokens are joined at their longest
// common run and turned into text through the vocabulary, control tokens ("<|en|>") left out.
// One call at a time per manager; nothing is kept between calls but the models and the prompt.
#include "Velomir/ASR/Offline/Canary/CanaryModels.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

class CanaryManager {
public:
    using Array = std::shared_ptr<coreml::MLMultiArray>;

    // Fetches the precision's models when missing, loads them, and uses the default prompt.
    static CanaryManager load(CanaryPrecision precision, DownloadProgressHandler progressHandler = {},
                              const RepoDownloader& downloader = hubRepoDownloader());
    // ASRError::processingFailed for an empty prompt (the first step reads the position before
    // the first generated token).
    CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt);

    std::string transcribe(const std::filesystem::path& url);
    std::string transcribe(const std::vector<float>& samples);
    // The tokens of one window (at most its first 240000 samples, with a warning beyond).
    std::vector<std::int64_t> transcribeWindow(const std::vector<float>& samples);

    // "processed" and "processed_length".
    std::pair<Array, Array> runPreprocessor(const std::vector<float>& samples);
    // "encoder" and the valid frames ("encoder_length", 188 when the encoder gives none).
    std::pair<Array, std::int64_t> runEncoder(const Array& features, const Array& length);
    // The frames [1, 188, 1024] time first and their mask [1, 188]. "encoder" must be
    // [1, ≥ 1024, ≥ 188].
    static std::pair<Array, Array> prepareEncoderOutput(const coreml::MLMultiArray& encoder, std::int64_t length);
    // The generated tokens of one window, without the prompt and the end token.
    std::vector<std::int64_t> decode(const Array& encoderEmbeddings, const Array& encoderMask);
    std::string detokenize(const std::vector<std::int64_t>& tokens) const;
    // The first row-major index (a dense array's storage order) of the greatest element; 0 when
    // none beats the lowest float, and NaN never wins.
    static std::int64_t argmax(const coreml::MLMultiArray& logits);

    // The decoder's token positions: the last dimension of its declared "input_ids", else 128.
    std::int64_t decoderLength() const noexcept { return decoderLength_; }

private:
    std::vector<std::int64_t> transcribeWindowLocked(const std::vector<float>& samples);

    CanaryModels models_;
    std::vector<std::int32_t> prompt_;
    std::int64_t decoderLength_;
    std::mutex mutex_;
};

}  // namespace velomir
