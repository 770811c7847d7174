#pragma once
// The frame loop of one whole-text synthesis on the plain placements: each chunk is written,
// with the voice, into a fresh cache and stepped frame by frame (flow-LM step, end of speech,
// flow decoder with seeded noise, codec), the codec state and the noise running on across
// chunks. Its frames carry no utterance index.
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextChunking.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"
#include "Velomir/TTS/Pocket/SeededRNG.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace velomir::PocketTtsSynthesizer {

struct StreamingGenerator {
    PlainPackModels pack;  // its Mimi state runs on across the chunks
    PocketTtsVoiceData voiceData;
    std::vector<TextChunk> chunks;
    SeededRNG rng{0};
    float temperature = 0.7f;
    PocketTtsLanguage language = PocketTtsLanguage::english;

    // Yields every chunk's frames; returns when done or cancelled, throws what failed.
    void run(FrameSink& sink);
};

// Runs the generator on a thread of its own; a reader that stops cancels it.
FrameStream makeFrameStream(std::shared_ptr<StreamingGenerator> generator);

}  // namespace velomir::PocketTtsSynthesizer
