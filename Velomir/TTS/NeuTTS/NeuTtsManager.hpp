#pragma once
// The front door of the NeuTTS-2E engine: English text to 24 kHz mono speech in one of four
// reference voices, with an optional emotion. Loads the models once (on the first call, or
// ahead with initialize) and hands each request to a fresh synthesizer, one request at a time;
// a failed load leaves it unloaded and the next call loads again. Blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsModels.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class NeuTtsManager {
public:
    struct Audio {
        std::vector<float> samples;
        int sampleRate = NeuTtsConstants::sampleRate;
    };

    // Loads the models from the default cache, downloading what is missing, unless they are
    // loaded; logs "NeuTTS-2E models ready". Errors pass through unchanged.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Initializes first when needed, then synthesizes and logs "Synthesized <x>s (<n> codes):
    // prefill <n>ms, decode <x>ms/token, codec <n>ms". `topK` below 1 is NeuTtsError::invalidSetting.
    Audio synthesize(const std::string& text, const std::string& speaker = std::string(NeuTtsConstants::defaultSpeaker),
                     const std::string& emotion = std::string(NeuTtsConstants::defaultEmotion),
                     int topK = NeuTtsConstants::defaultTopK, std::uint64_t seed = 0,
                     float temperature = NeuTtsConstants::defaultTemperature);

    bool isLoaded() const;

    static std::string synthesizedLine(std::size_t samples, int codeCount, double prefillSeconds,
                                       double decodeSeconds, int generatedTokenCount, double codecSeconds);

private:
    void initializeLocked(const DownloadProgressHandler& progressHandler);
    mutable std::mutex mutex_;
    std::optional<NeuTtsModels> models_;
};

}  // namespace velomir
