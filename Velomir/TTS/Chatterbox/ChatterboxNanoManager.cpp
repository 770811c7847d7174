/*
 * Turns text into audio by passing each request through one lazily loaded model set. Both entry
 * points that need the models take the mutex and run the same load step, so a caller may skip the
 * explicit load and pay for it on the first request. The mutex is held through loading and
 * synthesis, so another caller waits until the running work ends, even one that only asks whether
 * the set is loaded.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoManager.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxManager.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSynthesizer.hpp"

namespace velomir {

namespace {

const AppLogger& chatterboxNanoManagerLogger() {
    static const AppLogger shared("ChatterboxNanoManager");
    return shared;
}

}  // namespace

ChatterboxNanoManager::ChatterboxNanoManager(ChatterboxNanoOutputCapacity outputCapacity)
    : outputCapacity_(outputCapacity) {}

// The caller must hold mutex_, which is not recursive. models_ is assigned only once the download
// has returned, so an exception leaves it empty.
void ChatterboxNanoManager::initializeLocked(const DownloadProgressHandler& progressHandler) {
    if (models_) return;
    models_ = ChatterboxNanoModels::download(std::nullopt, outputCapacity_, progressHandler);
    chatterboxNanoManagerLogger().info("Chatterbox Nano models ready (" + std::string(rawValue(outputCapacity_)) +
                                       " capacity)");
}

void ChatterboxNanoManager::initialize(const DownloadProgressHandler& progressHandler) {
    const std::lock_guard lock(mutex_);
    initializeLocked(progressHandler);
}

bool ChatterboxNanoManager::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return models_.has_value();
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(const std::string& text, int topK, std::uint64_t seed,
                                                               float temperature, float topP, float repetitionPenalty) {
    const std::lock_guard lock(mutex_);
    initializeLocked({});
    if (!models_) throw ChatterboxError::processingFailed("models unavailable");
    const ChatterboxNanoSynthesizer synthesizer{*models_};
    auto result = synthesizer.synthesize(text, seed, {topK, temperature, topP, repetitionPenalty});
    // Logged before the return below, which moves the samples out and with them their count.
    chatterboxNanoManagerLogger().info(ChatterboxManager::synthesizedLine(
        result.samples.size(), result.speechTokenCount, result.prefillSeconds, result.decodeSeconds,
        result.sampledTokenCount, result.flowSeconds, result.vocoderSeconds));
    return {std::move(result.samples), ChatterboxNanoConstants::sampleRate};
}

}  // namespace velomir
