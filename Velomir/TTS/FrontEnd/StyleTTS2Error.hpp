#pragma once
// The StyleTTS2 engine's error type, one case per way a StyleTTS2 call fails, each with the
// readable description callers show or log. It stands with the front end because the StyleTTS2
// phonemizer and its G2P and lexicon downloads, which other English engines reuse, raise it too.
#include <stdexcept>
#include <string>

namespace velomir {

class StyleTTS2Error : public std::runtime_error {
public:
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedReferenceAudio,
        textTooLong,
        noBucketAvailable,
        phonemizationFailed,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
        invalidSetting,
    };

    static StyleTTS2Error modelFileNotFound(const std::string& name);
    static StyleTTS2Error corruptedModel(const std::string& name, const std::string& underlying);
    static StyleTTS2Error downloadFailed(const std::string& message);
    static StyleTTS2Error unsupportedReferenceAudio(const std::string& message);
    static StyleTTS2Error textTooLong(long long tokenCount, long long maxLength);
    // Names the largest token bucket (256) as the limit.
    static StyleTTS2Error noBucketAvailable(long long tokenCount);
    static StyleTTS2Error phonemizationFailed(const std::string& message);
    static StyleTTS2Error inferenceFailed(const std::string& stage, const std::string& underlying);
    static StyleTTS2Error invalidTensorShape(const std::string& stage, const std::string& expected,
                                             const std::string& got);
    static StyleTTS2Error notInitialized();
    // A synthesis setting out of its range, the message naming the field and its value.
    static StyleTTS2Error invalidSetting(const std::string& message);

    Case errorCase() const noexcept { return case_; }
    // The token count of textTooLong and noBucketAvailable; 0 otherwise.
    long long tokenCount() const noexcept { return tokenCount_; }

private:
    StyleTTS2Error(Case errorCase, const std::string& description, long long tokenCount = 0)
        : std::runtime_error(description), case_(errorCase), tokenCount_(tokenCount) {}
    Case case_;
    long long tokenCount_;
};

}  // namespace velomir
