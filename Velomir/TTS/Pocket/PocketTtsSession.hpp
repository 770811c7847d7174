#pragma once
// A streaming session: text pieces go in (send, finishInput), 80 ms frames come out while later
// text still arrives. Each non-blank piece is cut into chunks that fit the cache with the voice;
// each chunk starts from the voice alone (a copy of the conditioned cache, or the stateful
// engine restored from the voice's snapshot), while the codec state and the noise generator
// run on across chunks and pieces, so the frames play back to back. Generation runs on a thread
// of its own; a reader that stops, or cancel(), ends it, and the frames then end without error.
// Sessions are made by PocketTtsSynthesizer::makeSession (PocketTtsSessionFactory.hpp).
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStateEngine.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"
#include "Velomir/TTS/Pocket/SeededRNG.hpp"

#include <memory>
#include <optional>
#include <string>

namespace foundation {
template <typename T> class Channel;
}

namespace velomir {

class PocketTtsSession {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;

    // The separate models of the plain placements and the voice's conditioned cache.
    struct CachePath {
        ModelRef condModel;         // one position a call
        ModelRef condPrefillModel;  // many positions a call (the cond model when the pack has none)
        bool useCondPrefill = false;
        ModelRef stepModel, flowModel;
        PocketTtsLayerKeys condLayerKeys;
        std::optional<PocketTtsLayerKeys> condPrefillLayerKeys;
        PocketTtsLayerKeys flowlmLayerKeys;
        PocketTtsSynthesizer::KVCacheState voiceKVSnapshot;
    };
    // The multifunction model of the stateful placement and the voice it conditions.
    struct StatePath {
        PocketTtsStateModels stateModels;
        PocketTtsVoiceData voiceData;
        bool statefulModelsSupported = true;  // the platform's gate
    };
    struct Setup {
        std::optional<CachePath> cachePath;  // exactly one of the two
        std::optional<StatePath> statePath;
        ModelRef mimiModel;
        PocketTtsMimiKeys mimiKeys;
        PocketTtsConstantsBundle constants;
        PocketTtsSynthesizer::ArrayRef bosEmb;  // [32]
        float temperature = 0.7f;
        PocketTtsLanguage language = PocketTtsLanguage::english;
        std::int64_t maxTokensPerChunk = 0;
        std::int64_t voiceCachePosition = 0;
        PocketTtsSynthesizer::MimiState mimiState;
        SeededRNG rng{0};
    };

    // A running session (its generation thread waits for text).
    static std::shared_ptr<PocketTtsSession> start(Setup setup);
    ~PocketTtsSession();  // cancel()
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    // Queues a piece; dropped once the input was finished.
    void send(std::string text);
    // No more text: what is queued is still spoken, then the frames end.
    void finishInput();
    // Stops generating and returns once the generation thread has ended; the frames end
    // without error.
    void cancel();
    // The output; the reader calls next() until it gives nothing.
    PocketTtsSynthesizer::FrameStream& frames() noexcept { return frames_; }

    std::int64_t maxTokensPerChunk() const noexcept { return setup_.maxTokensPerChunk; }
    std::int64_t voiceCachePosition() const noexcept { return setup_.voiceCachePosition; }
    bool isStateful() const noexcept { return setup_.statePath.has_value(); }

private:
    explicit PocketTtsSession(Setup setup);
    void generationLoop(PocketTtsSynthesizer::FrameSink& sink);
    void generateChunk(PocketTtsSynthesizer::FrameSink& sink, const std::string& text, bool isMidSentence,
                       int chunkIndex, int chunkCount, int utteranceIndex);
    PocketTtsStateEngine& stateEngine();
    const PocketTtsStateEngine::Fp16Snapshot& stateVoiceSnapshot(PocketTtsStateEngine& engine);
    void generateChunkState(PocketTtsSynthesizer::FrameSink& sink, const std::string& text, bool isMidSentence,
                            int chunkIndex, int chunkCount, int utteranceIndex);
    // The codec's frame for a latent, yielded with its place.
    void yieldFrame(PocketTtsSynthesizer::FrameSink& sink, std::span<const float> latent, int step, int chunkIndex,
                    int chunkCount, int utteranceIndex);

    Setup setup_;
    std::shared_ptr<foundation::Channel<std::string>> textInput_;
    PocketTtsSynthesizer::FrameStream frames_;
    std::unique_ptr<PocketTtsStateEngine> stateEngine_;
    std::optional<PocketTtsStateEngine::Fp16Snapshot> stateVoiceSnapshot_;
};

}  // namespace velomir
