#pragma once
// The front door of the multilingual Chatterbox engine: text in one of 18 languages to 24 kHz
// mono speech in the voice that ships with the model set. Loads the model set once (on the
// first call, or ahead with initialize) and hands each request to a fresh synthesizer, one
// request at a time; a failed load leaves it unloaded and the next call starts again. Blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxModels.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class ChatterboxManager {
public:
    struct Audio {
        std::vector<float> samples;
        int sampleRate = ChatterboxConstants::sampleRate;
    };

    // Downloads (into the default cache) and loads the model set unless it is loaded; logs
    // "Chatterbox Multilingual models ready". Errors pass through unchanged.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Initializes first when needed, then synthesizes and logs "Synthesized <x>s (<n> tokens):
    // prefill <n>ms, decode <x>ms/token, flow <n>ms, vocoder <n>ms". The values reach the
    // synthesizer unchanged.
    Audio synthesize(const std::string& text, const std::string& language, std::uint64_t seed,
                     float cfgWeight = ChatterboxConstants::defaultCfgWeight,
                     float temperature = ChatterboxConstants::defaultTemperature,
                     float repetitionPenalty = ChatterboxConstants::defaultRepetitionPenalty,
                     float minP = ChatterboxConstants::defaultMinP, float topP = ChatterboxConstants::defaultTopP);

    bool isLoaded() const;

    // The log line of a result (also for tests of its figures).
    static std::string synthesizedLine(std::size_t samples, int speechTokenCount, double prefillSeconds,
                                       double decodeSeconds, int sampledTokenCount, double flowSeconds,
                                       double vocoderSeconds);

private:
    void initializeLocked(const DownloadProgressHandler& progressHandler);
    mutable std::mutex mutex_;
    std::optional<ChatterboxModels> models_;
};

}  // namespace velomir
