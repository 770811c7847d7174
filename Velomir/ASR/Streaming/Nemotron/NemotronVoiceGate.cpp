/*
 * Reads the gate's settings from the environment, keeps one copy per process behind a mutex, and
 * judges chunks by their RMS.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronVoiceGate.hpp"

#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <mutex>
#include <optional>

namespace velomir {
namespace {

std::mutex settingsMutex;
std::optional<NemotronVoiceGate> settings;

}  // namespace

NemotronVoiceGate NemotronVoiceGate::fromEnvironment() {
    NemotronVoiceGate gate;
    const auto threshold = ContextBiasingConstants::environmentFloat("VELOMIR_VAD_RMS_THRESHOLD");
    // A rejected value, NaN included, leaves the 0 that keeps the gate off.
    if (threshold && *threshold > 0 && *threshold < 1) gate.rmsThreshold = *threshold;
    const auto hangover = ContextBiasingConstants::environmentInt("VELOMIR_VAD_HANGOVER_CHUNKS");
    if (hangover && *hangover >= 1) gate.hangoverChunks = *hangover;
    return gate;
}

NemotronVoiceGate NemotronVoiceGate::process() {
    std::lock_guard lock(settingsMutex);
    if (!settings) settings = fromEnvironment();
    // Returned by value, so a later reset does not alter settings a caller already holds.
    return *settings;
}

void NemotronVoiceGate::resetProcessSettings() {
    std::lock_guard lock(settingsMutex);
    settings.reset();
}

bool NemotronVoiceGate::isQuiet(std::span<const float> samples) const {
    // Empty input is settled before any RMS is computed, and counts as quiet even with the gate
    // off.
    return samples.empty() || AudioValidation::rms(samples) < rmsThreshold;
}

}  // namespace velomir
