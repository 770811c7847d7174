#pragma once
// The multilingual recognizer's RMS voice gate: off unless VELOMIR_VAD_RMS_THRESHOLD holds a
// number strictly between 0 and 1 (the C locale's strtof over the whole text, no leading blank).
// When on, a chunk is quiet when it has no samples or its RMS is below the threshold; after
// VELOMIR_VAD_HANGOVER_CHUNKS quiet chunks in a row (an integer of at least 1: optional sign and
// digits only; 2 otherwise) further quiet chunks are skipped until one at or above the threshold
// comes. A following chunk is prefetched only when the gate is off or it is not quiet. Both
// variables are read once per process.
#include <cstdint>
#include <span>

namespace velomir {

struct NemotronVoiceGate {
    float rmsThreshold = 0;         // 0: the gate is off
    std::int64_t hangoverChunks = 2;

    // The process's settings, read from the environment on first use.
    static NemotronVoiceGate process();
    // Reads the environment again at the next process() (for tests that set the variables).
    static void resetProcessSettings();
    static NemotronVoiceGate fromEnvironment();

    bool isOn() const { return rmsThreshold > 0; }
    bool isQuiet(std::span<const float> samples) const;
    bool allowsPrefetch(std::span<const float> samples) const { return !isOn() || !isQuiet(samples); }
};

}  // namespace velomir
