/*
 * Builds sliding-window settings from the member defaults plus a few overrides; the with...
 * methods change a copy, so they chain and leave the original as it was.
 */
#include "Velomir/ASR/Streaming/SlidingWindowAsrConfig.hpp"

#include <algorithm>

namespace velomir {

SlidingWindowAsrConfig SlidingWindowAsrConfig::defaultConfig() { return {}; }

SlidingWindowAsrConfig SlidingWindowAsrConfig::lowLatency() {
    SlidingWindowAsrConfig config;
    config.hypothesisChunkSeconds = 1.0;
    config.confirmationThreshold = 0.8;
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkSeconds, double confirmationThreshold) {
    SlidingWindowAsrConfig config;
    config.chunkSeconds = chunkSeconds;
    // Half the chunk, at most one second: 1.5 s gives 0.75 s, and from 2 s upwards it stays at 1.0
    // s.
    config.hypothesisChunkSeconds = std::min(chunkSeconds * 0.5, 1.0);
    config.confirmationThreshold = confirmationThreshold;
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withTdtConfig(TdtConfig config) const {
    auto copy = *this;
    copy.tdtConfig = std::move(config);
    return copy;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withLanguage(std::optional<Language> newLanguage) const {
    auto copy = *this;
    copy.language = newLanguage;
    return copy;
}

// Cuts fractions toward zero at 16000 samples a second: 0.5 s gives 8000.
int SlidingWindowAsrConfig::samples(double seconds) { return static_cast<int>(seconds * 16000); }

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    auto config = ASRConfig::defaultConfig();
    // Without decoder settings of its own, the stream gets the decoder's defaults.
    config.tdtConfig = tdtConfig.value_or(TdtConfig::defaultConfig());
    return config;
}

}  // namespace velomir
