#pragma once
// The Ostrel engine's front door: single-voice English speech at 24 kHz (mono floats) from text
// or from phonetic symbols of the engine's table, in two sizes (micro, nano). Text goes through
// the StyleTTS2 phonemizer (the English lexicon first, the shared G2P model for the rest); the
// phoneme string is cut into chunks of at most 240 characters at the chunker's breaks, chunk i
// is spoken with the seed plus i, and each chunk after the first follows a silence chosen by the
// last mark of the chunk before it (see pauseSamples). initialize() has the store find or
// download the models and load the encoder, then prepares the English front end; when that
// fails it logs why and keeps a phonemizer without a lexicon, and IPA input still speaks. The
// noise scale and speed are fixed at creation. Every call blocks; the state is guarded by one
// mutex that no download or model run holds.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Ostrel/OstrelConstants.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class OstrelModelStore;
class OstrelSynthesizer;
struct StyleTTS2Phonemizer;

class OstrelManager {
public:
    static constexpr int sampleRate = OstrelConstants::sampleRate;

    // No directory: ~/.cache/velomir/Models (also where the G2P files are looked for). Nothing is
    // loaded yet.
    explicit OstrelManager(OstrelVariant variant, std::optional<std::filesystem::path> directory = std::nullopt,
                           coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all,
                           float noiseScale = OstrelConstants::defaultNoiseScale,
                           float speed = OstrelConstants::defaultSpeed);
    ~OstrelManager();

    // A manager with the default noise scale and speed whose initialize() has succeeded; its
    // errors are thrown.
    static std::unique_ptr<OstrelManager> make(OstrelVariant variant,
                                               std::optional<std::filesystem::path> directory = std::nullopt,
                                               coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all);

    bool isAvailable();
    // Nothing when already initialized. Throws the store's errors (OstrelError downloadFailed,
    // modelFileNotFound, corruptedModel); a failing English front end is only logged.
    void initialize();

    // Both throw OstrelError::notInitialized before initialize() and after cleanup(),
    // inputProcessingFailed "no speakable phonemes in input" when the phonemes give no chunk and
    // "synthesis produced no audio" when no chunk holds a table symbol, and the synthesizer's
    // errors (no audio of a call that fails). Text whose phonemizing fails throws
    // phonemizationFailed with the phonemizer's error.
    std::vector<float> synthesize(const std::string& text, std::uint64_t seed = 0);
    std::vector<float> synthesizeIPA(const std::string& ipa, std::uint64_t seed = 0);

    // Drops the models and the phonemizer; initialize() starts again from the files.
    void cleanup();

    // The silence after a chunk, by its last character once blanks and tabs are trimmed: "?"
    // 6720 samples, "!" 5760, "." 5280, ";" 3840, ":" 3120, "," 2160, anything else 1920.
    static int pauseSamples(std::string_view chunk);

private:
    std::shared_ptr<const OstrelSynthesizer> requireSynthesizer();

    const AppLogger logger_{"OstrelManager"};
    const OstrelVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const coreml::MLComputeUnits computeUnits_;
    const float noiseScale_;
    const float speed_;
    std::mutex mutex_;
    std::shared_ptr<OstrelModelStore> store_;
    std::shared_ptr<const OstrelSynthesizer> synthesizer_;  // present once initialized
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
};

}  // namespace velomir
