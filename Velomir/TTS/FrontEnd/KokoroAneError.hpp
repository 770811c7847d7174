#pragma once
// The Kokoro engine's one error type, raised by its manager, model store, synthesizer,
// downloader and front ends. what() is the readable description; message() the case's main text
// (the model or stage name, the detail, the path or the voice), the other accessors the rest of
// its payload.
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class KokoroAneError : public std::runtime_error {
public:
    enum class Case {
        modelNotLoaded,
        downloadFailed,
        vocabMissing,
        vocabParseFailed,
        voicePackMissing,
        voiceNotFound,
        invalidVoicePack,
        phonemeSequenceTooLong,
        inputProcessingFailed,
        acousticFramesExceedCap,
        predictionFailed,
        unexpectedOutputShape,
        nonFiniteModelOutput,
        audioConversionFailed,
    };

    // "KokoroAne model '<name>' not loaded. Call initialize() first."
    static KokoroAneError modelNotLoaded(const std::string& name);
    static KokoroAneError downloadFailed(const std::string& detail);
    static KokoroAneError vocabMissing(const std::filesystem::path& path);
    static KokoroAneError vocabParseFailed(const std::filesystem::path& path, const std::string& detail);
    static KokoroAneError voicePackMissing(const std::filesystem::path& path);
    static KokoroAneError voiceNotFound(const std::string& voice, KokoroAneVariant variant,
                                        std::vector<std::string> available);
    static KokoroAneError invalidVoicePack(const std::string& detail);
    // The text always names the limit 510, whatever the count.
    static KokoroAneError phonemeSequenceTooLong(long long count);
    static KokoroAneError inputProcessingFailed(const std::string& message);
    static KokoroAneError acousticFramesExceedCap(long long have, long long cap);
    static KokoroAneError predictionFailed(const std::string& stage, const std::string& underlying);
    static KokoroAneError unexpectedOutputShape(const std::string& stage, const std::string& expected,
                                                const std::string& got);
    static KokoroAneError nonFiniteModelOutput(const std::string& stage, const std::string& output);
    static KokoroAneError audioConversionFailed(const std::string& detail);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }
    // vocabParseFailed's detail, predictionFailed's underlying description, unexpectedOutputShape's
    // expected text, nonFiniteModelOutput's output name; empty otherwise.
    const std::string& detail() const noexcept { return detail_; }
    // voiceNotFound's voices; phonemeSequenceTooLong's count and acousticFramesExceedCap's have
    // and cap as figures.
    const std::vector<std::string>& available() const noexcept { return available_; }
    long long count() const noexcept { return count_; }
    long long cap() const noexcept { return cap_; }

private:
    KokoroAneError(Case errorCase, const std::string& description, std::string message, std::string detail = {})
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)), detail_(std::move(detail)) {}
    Case case_;
    std::string message_;
    std::string detail_;
    std::vector<std::string> available_;
    long long count_ = 0;
    long long cap_ = 0;
};

}  // namespace velomir
