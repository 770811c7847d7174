/*
 * Loads the model set on first need and runs requests against it, with one mutex guarding both. A
 * request takes the lock, makes sure the models are there, synthesizes, logs its timing and hands
 * the samples out. Since the lock is held to the end, requests from several threads run one after
 * another.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxManager.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSynthesizer.hpp"

#include <algorithm>

namespace velomir {

namespace {

const AppLogger& chatterboxManagerLogger() {
    static const AppLogger shared("ChatterboxManager");
    return shared;
}

// Cuts the fraction off instead of rounding: 0.0959 s prints as 95.
std::string wholeMilliseconds(double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); }

}  // namespace

// Speech tokens and sampled tokens are separate counts: the first is shown, the second divides the
// decode time. A count of 0 is raised to 1 to keep the division finite.
std::string ChatterboxManager::synthesizedLine(std::size_t samples, int speechTokenCount, double prefillSeconds,
                                               double decodeSeconds, int sampledTokenCount, double flowSeconds,
                                               double vocoderSeconds) {
    return "Synthesized " + foundation::fixedDecimal(static_cast<double>(samples) / 24000.0, 2) + "s (" +
           std::to_string(speechTokenCount) + " tokens): prefill " + wholeMilliseconds(prefillSeconds) + "ms, decode " +
           foundation::fixedDecimal(decodeSeconds * 1000 / std::max(sampledTokenCount, 1), 1) + "ms/token, flow " +
           wholeMilliseconds(flowSeconds) + "ms, vocoder " + wholeMilliseconds(vocoderSeconds) + "ms";
}

// The caller must hold mutex_, which is not recursive; that is why synthesize calls this and not
// initialize.
void ChatterboxManager::initializeLocked(const DownloadProgressHandler& progressHandler) {
    if (models_) return;
    // A throwing download skips the assignment, so models_ stays empty and the next call tries
    // again.
    models_ = ChatterboxModels::download(std::nullopt, progressHandler);
    chatterboxManagerLogger().info("Chatterbox Multilingual models ready");
}

void ChatterboxManager::initialize(const DownloadProgressHandler& progressHandler) {
    const std::lock_guard lock(mutex_);
    initializeLocked(progressHandler);
}

// Waits for a running load or synthesis, as those hold the same mutex.
bool ChatterboxManager::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return models_.has_value();
}

ChatterboxManager::Audio ChatterboxManager::synthesize(const std::string& text, const std::string& language,
                                                       std::uint64_t seed, float cfgWeight, float temperature,
                                                       float repetitionPenalty, float minP, float topP) {
    const std::lock_guard lock(mutex_);
    initializeLocked({});
    if (!models_) throw ChatterboxError::processingFailed("models unavailable");
    const ChatterboxSynthesizer synthesizer{*models_};
    // The sampling settings are passed by position, so their order matters: swapped floats would
    // still compile.
    auto result = synthesizer.synthesize(text, language, seed, cfgWeight, {temperature, repetitionPenalty, minP, topP});
    // Logged before the samples are moved out below, while their size can still be read.
    chatterboxManagerLogger().info(
        synthesizedLine(result.samples.size(), result.speechTokenCount, result.prefillSeconds, result.decodeSeconds,
                        result.sampledTokenCount, result.flowSeconds, result.vocoderSeconds));
    return {std::move(result.samples), ChatterboxConstants::sampleRate};
}

}  // namespace velomir
