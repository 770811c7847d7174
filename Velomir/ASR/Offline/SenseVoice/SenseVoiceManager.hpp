#pragma once
// The SenseVoice offline recognizer: a whole clip (or audio file) of 16 kHz mono speech to text,
// with the language and the other tags the model writes ("<|en|>", "<|NEUTRAL|>", …). One pass:
// the preprocessor, the CTC encoder over the features padded to a bucket of 128 to 1800 frames
// and told the language and text-normalization query ids, then a greedy CTC decode of its output,
// whose first four frames answer those queries. Only the first 1800 frames (about 108 s) of a
// clip are heard, with a warning: callers window longer audio themselves. One call at a time per
// manager; nothing is kept between calls.
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceConfig.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceModels.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceTranscription.hpp"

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

class SenseVoiceManager {
public:
    using Array = std::shared_ptr<coreml::MLMultiArray>;

    // The encoder's inputs for one clip.
    struct EncoderInputs {
        Array speech;         // [1, bucket, 560] fp32: the first frames of the features, then zeros
        Array speechLengths;  // [1] int32: the frames heard
        Array language;       // [1] int32
        Array textNorm;       // [1] int32
        std::int64_t frames = 0;
    };
    struct EncoderOutput {
        Array logits;  // "ctc_logits" [1, F, V]
        std::int64_t validFrames = 0;  // the frames heard and the four query frames
    };

    // SenseVoiceModels::downloadAndLoad, then a manager over the models with the default language
    // and text normalization.
    static SenseVoiceManager load(SenseVoiceEncoderPrecision precision, DownloadProgressHandler progressHandler = {});
    // The ids are the encoder's own and are passed on unchecked. ASRError::processingFailed when
    // a model is absent.
    explicit SenseVoiceManager(SenseVoiceModels models, std::int32_t language = SenseVoiceConfig::defaultLanguage,
                               std::int32_t textNorm = SenseVoiceConfig::defaultTextNorm);

    // The text, possibly empty, without tags.
    std::string transcribe(const std::filesystem::path& audioFile);
    std::string transcribe(const std::vector<float>& samples);
    SenseVoiceTranscription transcribeWithTags(const std::vector<float>& samples);

    // The steps of one clip, in this order. ASRError::processingFailed names an output that is
    // missing or of too few dimensions.
    // "features" [1, frames, 560].
    Array runPreprocessor(std::span<const float> samples);
    EncoderOutput runEncoder(const coreml::MLMultiArray& features);
    // The best id of each of the first min(validFrames, F) frames, CTC-collapsed, as text with the
    // tags still in it.
    std::string ctcGreedyDecode(const coreml::MLMultiArray& logits, std::int64_t validFrames) const;

    // The inputs for `features`: past 1800 frames the rest is cut, with the warning "Audio exceeds
    // max length; truncating T → 1800 frames".
    static EncoderInputs encoderInputs(const coreml::MLMultiArray& features, std::int32_t language,
                                       std::int32_t textNorm);

private:
    SenseVoiceTranscription recognize(std::span<const float> samples);

    SenseVoiceModels models_;
    std::int32_t language_;
    std::int32_t textNorm_;
    std::mutex mutex_;
};

}  // namespace velomir
