#pragma once
// The geometry of a sliding-window stream and its confirmation rule. Each window is a chunk of
// new audio (the centre) with leftContextSeconds of audio already seen before it and
// rightContextSeconds after it; text is confirmed once minContextForConfirmation seconds have
// been received and a window's confidence reaches confirmationThreshold. Seconds become 16 kHz
// samples truncated toward zero, each quantity on its own.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/Language.hpp"

#include <optional>
#include <string>

namespace velomir {

struct SlidingWindowAsrConfig {
    double chunkSeconds = 11.0;
    double hypothesisChunkSeconds = 2.0;  // carried with the record; the stream does not read it
    double leftContextSeconds = 2.0;
    double rightContextSeconds = 2.0;
    double minContextForConfirmation = 10.0;
    double confirmationThreshold = 0.85;
    std::optional<TdtConfig> tdtConfig;  // absent: the decoder's defaults
    std::optional<Language> language;    // hint for every window decode

    static SlidingWindowAsrConfig defaultConfig();
    static SlidingWindowAsrConfig lowLatency();
    // Hypothesis chunk min(chunk × 0.5, 1.0), contexts 2 s, minimum context 10 s.
    static SlidingWindowAsrConfig custom(double chunkSeconds, double confirmationThreshold);

    SlidingWindowAsrConfig withTdtConfig(TdtConfig config) const;
    SlidingWindowAsrConfig withLanguage(std::optional<Language> language) const;

    static int samples(double seconds);  // at 16 kHz, truncated
    int chunkSamples() const { return samples(chunkSeconds); }
    int leftContextSamples() const { return samples(leftContextSeconds); }
    int rightContextSamples() const { return samples(rightContextSeconds); }
    int totalWindowSamples() const { return leftContextSamples() + chunkSamples() + rightContextSamples(); }
    // The longest window the recognizer's model takes: 15 s of 16 kHz samples.
    static constexpr int maxWindowSamples = 240000;

    // SlidingWindowAsrError::invalidConfiguration naming the fields and their values: a chunk
    // without a whole sample or a negative context (no window would ever move on), a window
    // longer than the model takes, a confirmation threshold or minimum context that is no number
    // or below 0; then the decoder settings' own rules (ASRError).
    void validate() const;
    // "chunk=11.0s left=2.0s right=2.0s", the window in seconds for the manager's log line.
    std::string describe() const;

    // The recognizer's defaults with this record's decoder settings.
    ASRConfig asrConfig() const;

    bool operator==(const SlidingWindowAsrConfig&) const = default;
};

}  // namespace velomir
