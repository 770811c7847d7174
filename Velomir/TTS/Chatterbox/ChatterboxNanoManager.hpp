#pragma once
// The front door of the Chatterbox Nano engine: English text to 24 kHz mono speech in the voice
// that ships with the model set. The output capacity, fixed for the manager's life, chooses the
// flow and vocoder bundles and so how much speech one request can hold. Loads the model set
// once (on the first call, or ahead with initialize) and hands each request to a fresh
// synthesizer, one request at a time; a failed load leaves it unloaded and the next call starts
// again. Blocks.
#include "Velomir/ModelHub/ChatterboxNanoOutputCapacity.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoModels.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class ChatterboxNanoManager {
public:
    struct Audio {
        std::vector<float> samples;
        int sampleRate = ChatterboxNanoConstants::sampleRate;
    };

    explicit ChatterboxNanoManager(ChatterboxNanoOutputCapacity outputCapacity);

    // Downloads (into the default cache) and loads the capacity's model set unless it is
    // loaded; logs "Chatterbox Nano models ready (<capacity> capacity)". Errors pass through.
    void initialize(const DownloadProgressHandler& progressHandler = {});

    // Initializes first when needed, then synthesizes and logs the "Synthesized ..." timing
    // line. The sampling values reach the synthesizer unchanged.
    Audio synthesize(const std::string& text, int topK, std::uint64_t seed, float temperature, float topP,
                     float repetitionPenalty);

    bool isLoaded() const;
    ChatterboxNanoOutputCapacity outputCapacity() const noexcept { return outputCapacity_; }

private:
    void initializeLocked(const DownloadProgressHandler& progressHandler);
    mutable std::mutex mutex_;
    std::optional<ChatterboxNanoModels> models_;
    const ChatterboxNanoOutputCapacity outputCapacity_;
};

}  // namespace velomir
