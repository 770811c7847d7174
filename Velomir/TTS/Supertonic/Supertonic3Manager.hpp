#pragma once
// The Supertonic-3 synthesizer's front door: text in one of 32 language codes and a voice style
// in, mono float samples at the model's sample rate (44,100 unless tts.json says otherwise)
// out. The text is cut into chunks of 70 characters (57 for "ko" and "ja"), each synthesized in
// turn, and the chunks are joined with `pauseSeconds` of silence. Every public call takes the
// manager's lock for its whole length (one request at a time) and blocks.
//
//   auto manager = Supertonic3Manager::create(std::nullopt, coreml::MLComputeUnits::all,
//                                             Supertonic3VectorEstimator::defaultOption());
//   auto voice = Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice::m1, std::nullopt);
//   auto speech = manager->synthesize("Hello world.", "en", voice, 5, 1.0f, 0.3f);
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class Supertonic3ModelStore;
class Supertonic3Synthesizer;

class Supertonic3Manager {
public:
    struct Speech {
        std::vector<float> samples;
        float duration = 0;  // seconds: the chunks' durations plus one pause per gap
    };

    // `random` feeds the initial latents; by default the system's random source, unseeded.
    Supertonic3Manager(std::optional<std::filesystem::path> directory, coreml::MLComputeUnits computeUnits,
                       Supertonic3VectorEstimator vectorEstimator, Supertonic3RandomBits random = {});
    ~Supertonic3Manager();

    // A manager already initialized; initialize()'s errors pass through.
    static std::unique_ptr<Supertonic3Manager> create(std::optional<std::filesystem::path> directory,
                                                      coreml::MLComputeUnits computeUnits,
                                                      Supertonic3VectorEstimator vectorEstimator,
                                                      Supertonic3RandomBits random = {});

    bool isInitialized() const;
    // Downloads what is missing and loads the models and unicode_indexer.json; nothing when
    // initialized. Passes the store's errors on; unicodeIndexerLoadFailed for a table that is
    // not a JSON array of integers. A failure leaves the manager uninitialized.
    void initialize();
    // Throws notInitialized, emptyText (no chunk), std::invalid_argument for a pause that is
    // negative, not finite or too long to hold, and the first failing chunk's error.
    Speech synthesize(const std::string& text, const std::string& language, const Supertonic3VoiceStyle& voiceStyle,
                      int steps, float speed, float pauseSeconds);
    // Unloads the models; never fails.
    void cleanup();

    const AppLogger& logger() const noexcept { return logger_; }
    const std::optional<std::filesystem::path>& directory() const noexcept { return directory_; }
    coreml::MLComputeUnits computeUnits() const noexcept { return computeUnits_; }
    const Supertonic3VectorEstimator& vectorEstimatorOption() const noexcept { return vectorEstimator_; }
    // The store and synthesizer: both present once initialized, both absent otherwise.
    std::shared_ptr<Supertonic3ModelStore> store() const;

private:
    AppLogger logger_{"Supertonic3Manager"};
    std::optional<std::filesystem::path> directory_;
    coreml::MLComputeUnits computeUnits_;
    Supertonic3VectorEstimator vectorEstimator_;
    Supertonic3RandomBits random_;
    mutable std::mutex lock_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::unique_ptr<Supertonic3Synthesizer> synthesizer_;
};

}  // namespace velomir
