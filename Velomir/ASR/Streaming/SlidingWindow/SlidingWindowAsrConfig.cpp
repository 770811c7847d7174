/*
 * Builds, checks and converts the window settings. The factories start from the record's default
 * values, and withTdtConfig and withLanguage return changed copies, so no method here alters an
 * existing record. None of them checks its input: validate has to pass before the int sample
 * counts are relied on, because it does its sums on doubles and bounds the window, while samples
 * converts straight to int. asrConfig then hands over the decoder settings, and describe gives the
 * window as text.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"

#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/Audio/DecimalText.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velomir {
namespace {

// Samples of `seconds` at 16 kHz, truncated, kept as a double so that no value overflows.
double slidingWindowSamples(double seconds) { return std::trunc(seconds * 16000); }

}  // namespace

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
    // Half the chunk, capped at one second: 1.5 gives 0.75, while 4.0 gives 1.0 instead of 2.0.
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

// The product must fit an int, as a floating-point conversion out of range is undefined.
int SlidingWindowAsrConfig::samples(double seconds) { return static_cast<int>(seconds * 16000); }

void SlidingWindowAsrConfig::validate() const {
    // Written so that a value that is no number fails every rule.
    const double chunk = slidingWindowSamples(chunkSeconds);
    const double left = slidingWindowSamples(leftContextSeconds);
    const double right = slidingWindowSamples(rightContextSeconds);
    // A chunk of 0.00001 s is 0.16 samples, truncated to 0, and is refused here.
    if (!(chunk >= 1) || !(left >= 0) || !(right >= 0))
        throw SlidingWindowAsrError::invalidConfiguration(
            "chunkSeconds = " + decimalWithFraction(chunkSeconds) + "s, leftContextSeconds = " +
            decimalWithFraction(leftContextSeconds) + "s, rightContextSeconds = " +
            decimalWithFraction(rightContextSeconds) +
            "s: the chunk must hold at least one sample and no context may be negative");
    const double total = left + chunk + right;
    // No part is NaN after the check above, so a plain comparison is enough, and infinity exceeds
    // the limit too. A total equal to the limit passes, such as 32000 + 176000 + 32000 = 240000.
    if (total > maxWindowSamples) {
        const double sum = leftContextSeconds + chunkSeconds + rightContextSeconds;
        // The cap of 9e18 lies below the largest int64, so even a total of 1.6e304 can be
        // converted for the message.
        throw SlidingWindowAsrError::invalidConfiguration(
            "leftContextSeconds + chunkSeconds + rightContextSeconds = " + decimalWithFraction(sum) + "s (" +
            std::to_string(static_cast<std::int64_t>(std::min(total, 9e18))) +
            " samples) exceeds the model's maximum input of " + decimalWithFraction(maxWindowSamples / 16000.0) +
            "s (" + std::to_string(maxWindowSamples) + " samples at 16 kHz)");
    }
    if (!(minContextForConfirmation >= 0))
        throw SlidingWindowAsrError::invalidConfiguration(
            fieldOutOfRange("minContextForConfirmation", "0 seconds or more", minContextForConfirmation));
    if (!(confirmationThreshold >= 0))
        throw SlidingWindowAsrError::invalidConfiguration(
            fieldOutOfRange("confirmationThreshold", "0 or more", confirmationThreshold));
    // Runs last, so the window's own rules are reported first; absent settings need no check.
    if (tdtConfig) tdtConfig->validate();
}

std::string SlidingWindowAsrConfig::describe() const {
    return "chunk=" + decimalWithFraction(chunkSeconds) + "s left=" + decimalWithFraction(leftContextSeconds) +
           "s right=" + decimalWithFraction(rightContextSeconds) + "s";
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    auto config = ASRConfig::defaultConfig();
    // Nothing else is carried over: the language and the window lengths stay in this record.
    config.tdtConfig = tdtConfig.value_or(TdtConfig::defaultConfig());
    return config;
}

}  // namespace velomir
