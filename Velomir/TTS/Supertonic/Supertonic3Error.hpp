#pragma once
// The Supertonic-3 synthesizer's one error type: a case, its payload and, as what(), the
// readable description callers show or log.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class Supertonic3Error : public std::runtime_error {
public:
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedLanguage,
        voiceStyleLoadFailed,
        voiceStyleShapeMismatch,
        unicodeIndexerLoadFailed,
        configLoadFailed,
        textTooLong,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
        emptyText,
        invalidSetting,
    };

    static Supertonic3Error modelFileNotFound(std::string name);
    static Supertonic3Error corruptedModel(std::string name, std::string underlying);
    static Supertonic3Error downloadFailed(std::string text);
    static Supertonic3Error unsupportedLanguage(std::string code);
    static Supertonic3Error voiceStyleLoadFailed(std::string path, std::string underlying);
    static Supertonic3Error voiceStyleShapeMismatch(std::string component, const std::vector<std::int64_t>& expected,
                                                    const std::vector<std::int64_t>& got);
    static Supertonic3Error unicodeIndexerLoadFailed(std::string text);
    static Supertonic3Error configLoadFailed(std::string text);
    static Supertonic3Error textTooLong(std::int64_t charCount, std::int64_t maxLength);
    static Supertonic3Error inferenceFailed(std::string stage, std::string underlying);
    static Supertonic3Error invalidTensorShape(std::string stage, std::string expected, std::string got);
    static Supertonic3Error notInitialized();
    static Supertonic3Error emptyText();
    // A synthesis setting out of its range, the message naming the field and its value.
    static Supertonic3Error invalidSetting(std::string text);

    Case errorCase() const noexcept { return case_; }
    // The first text of the payload: the name, text, code, path, component or stage; empty
    // for the cases without one.
    const std::string& subject() const noexcept { return subject_; }
    // The wrapped description of corruptedModel, voiceStyleLoadFailed and inferenceFailed.
    const std::string& underlying() const noexcept { return underlying_; }

private:
    Supertonic3Error(Case errorCase, std::string description, std::string subject = {}, std::string underlying = {});
    Case case_;
    std::string subject_;
    std::string underlying_;
};

}  // namespace velomir
