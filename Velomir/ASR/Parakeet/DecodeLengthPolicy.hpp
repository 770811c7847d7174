#pragma once
// The lengths an inference pass may present to the models instead of the real ones, and the
// tests every road shares before it retries an empty decode under them.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace velomir {

struct TdtHypothesis;

// Three flags in one integer; 0 is the actual-length pass every road runs first.
struct DecodeLengthPolicy {
    static constexpr int encoderFull = 1;       // the encoder's mel_length is the mel's full frame count
    static constexpr int preprocessorFull = 2;  // the preprocessor's audio_length is the whole window
    static constexpr int trimmedTail = 4;       // 0.2 s less valid audio, never below 2 s, whole frames

    int rawValue = 0;

    constexpr DecodeLengthPolicy(int raw = 0) : rawValue(raw) {}
    constexpr bool contains(int flag) const { return (rawValue & flag) != 0; }
    bool operator==(const DecodeLengthPolicy&) const = default;
};

// The policies an empty decode is retried with, in order (3 and 7 are never tried).
inline constexpr std::array<DecodeLengthPolicy, 5> emptyDecodeRetryPolicies = {
    DecodeLengthPolicy::encoderFull, DecodeLengthPolicy::preprocessorFull,
    DecodeLengthPolicy::trimmedTail, DecodeLengthPolicy::encoderFull | DecodeLengthPolicy::trimmedTail,
    DecodeLengthPolicy::preprocessorFull | DecodeLengthPolicy::trimmedTail};

// The least valid audio worth a retry: 2 s at 16 kHz.
inline constexpr int minimumRetrySamples = 32000;

// The valid length a trimmedTail pass tells the models: 3200 samples less, at least 32,000,
// rounded down to whole 1280-sample frames.
int trimmedTailLength(int validLength);

// True when the first min(count, length) samples (at least 32,000 of them) have a root mean
// square of at least 0.003.
bool hasSpeechEnergy(std::span<const float> samples, std::int64_t length);

// A retry is trusted with at least two tokens whose mean confidence is at least 0.7.
bool isHighConfidenceHypothesis(const TdtHypothesis& hypothesis);

// "encoderFull", "preprocessorFull", "trimmedTail" joined by "+", or "actual" for none.
std::string describeLengthPolicy(DecodeLengthPolicy policy);

}  // namespace velomir
