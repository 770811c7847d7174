#pragma once
// What a Supertonic-3 synthesizer behind the one face is made with: a voice-style file it speaks
// with (absent: the call's voice names a built-in voice), the denoising steps, the silence
// between two chunks, the vector estimator its manager loads, and the seed of the noise its
// latents start from (absent: the system's random source).
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

struct Supertonic3SpeechConfig {
    std::optional<std::filesystem::path> styleFile;
    int steps = 5;
    float pauseSeconds = 0.3f;
    Supertonic3VectorEstimator estimator = Supertonic3VectorEstimator::defaultOption();
    std::optional<std::uint64_t> seed = std::nullopt;

    // Supertonic3Error::invalidSetting for an empty style file's name, steps below 0 or a pause
    // outside 0 ... 60 seconds, naming the field and its value.
    void validate() const;
    // "styleFile=none, steps=5, pauseSeconds=0.3, estimator=ane-int4, seed=none".
    std::string describe() const;
};

}  // namespace velomir
