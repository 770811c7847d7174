#pragma once
// One span of LuxTTS speech: the text encoder embeds the prompt's and the span's tokens, the
// flow-matching decoder turns seeded noise into 100-band mel frames in four Euler steps,
// conditioned on the embeddings spread over the frames and on the prompt's own mel, and a vocoder
// bucket turns the generated frames into 48 kHz samples. Every request is padded into the models'
// fixed shapes (256 token slots, 1024 frames, vocoders of 282 or 555 frames) or refused before any
// model runs. Holds no state between calls; a call blocks until its predictions end.
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velomir {

class LuxTtsModelStore;

struct LuxTtsSynthesisResult {
    std::vector<float> samples;  // mono, in [-1, 1]
    int sampleRate = 48000;
    int promptFrames = 0;
    int generatedFrames = 0;
    int featuresLength = 0;  // promptFrames + generatedFrames
    int redraws = 0;         // counted by the manager
    int residualPauses = 0;  // counted by the manager
};

class LuxTtsSynthesizer {
public:
    LuxTtsSynthesizer(AppLogger logger, std::shared_ptr<LuxTtsModelStore> store);

    // `promptSamples` at 24 kHz mono (its first 5 s are used), `speed` 1 for normal pace, larger
    // faster. A seed of 0 stands for 0xDEADBEEFCAFEBABE. Throws LuxTtsError: tokenizerFailed (no
    // tokens, fewer than 2 frames), invalidPromptAudio (no samples, speed not above 0, silence,
    // no mel frame), inputTooLong (tokens, frames or vocoder buckets exceeded),
    // degenerateDuration, notInitialized, inferenceFailed; and the store's vocoder load errors.
    LuxTtsSynthesisResult synthesize(std::span<const std::int32_t> promptTokens, std::span<const std::int32_t> textTokens,
                                     std::span<const float> promptSamples, std::uint64_t seed, float speed) const;

private:
    AppLogger logger_;
    std::shared_ptr<LuxTtsModelStore> store_;
};

}  // namespace velomir
