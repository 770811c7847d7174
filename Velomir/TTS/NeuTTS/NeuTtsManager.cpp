/*
 * Guards one lazily loaded set of models with a mutex that is held for a whole load or synthesis,
 * so requests run one after another. Both initialize and synthesize go through initializeLocked,
 * which does nothing once the models are there. Each synthesis logs its timings before the samples
 * are handed out.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsManager.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSynthesizer.hpp"

#include <algorithm>

namespace velomir {

namespace {

const AppLogger& neuTtsManagerLogger() {
    static const AppLogger shared("NeuTtsManager");
    return shared;
}

// The cast cuts off the fraction instead of rounding: 0.1234 seconds gives "123".
std::string neuTtsMilliseconds(double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); }

}  // namespace

// Decode time is averaged over the generated tokens, not the codes: 2.5 s over 101 tokens gives
// 24.8ms. The lower bound of 1 avoids a division by zero when no token was generated.
std::string NeuTtsManager::synthesizedLine(std::size_t samples, int codeCount, double prefillSeconds,
                                           double decodeSeconds, int generatedTokenCount, double codecSeconds) {
    return "Synthesized " + foundation::fixedDecimal(static_cast<double>(samples) / 24000.0, 2) + "s (" +
           std::to_string(codeCount) + " codes): prefill " + neuTtsMilliseconds(prefillSeconds) + "ms, decode " +
           foundation::fixedDecimal(decodeSeconds * 1000 / std::max(generatedTokenCount, 1), 1) + "ms/token, codec " +
           neuTtsMilliseconds(codecSeconds) + "ms";
}

// The caller must already hold mutex_, which is not recursive; locking again in here would break
// synthesize. If load throws, models_ stays empty.
void NeuTtsManager::initializeLocked(const DownloadProgressHandler& progressHandler) {
    if (models_) return;
    models_ = NeuTtsModels::load(std::nullopt, progressHandler);
    neuTtsManagerLogger().info("NeuTTS-2E models ready");
}

void NeuTtsManager::initialize(const DownloadProgressHandler& progressHandler) {
    const std::lock_guard lock(mutex_);
    initializeLocked(progressHandler);
}

// Takes the same mutex, so it waits for a running load or synthesis to end before it answers.
bool NeuTtsManager::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return models_.has_value();
}

NeuTtsManager::Audio NeuTtsManager::synthesize(const std::string& text, const std::string& speaker,
                                               const std::string& emotion, int topK, std::uint64_t seed,
                                               float temperature) {
    // Checked before the lock, so a bad value neither waits behind another request nor starts a
    // download.
    if (topK < 1) throw NeuTtsError::invalidSetting(fieldOutOfRange("topK", "at least 1", topK));
    const std::lock_guard lock(mutex_);
    initializeLocked({});
    if (!models_) throw NeuTtsError::modelsUnavailable();
    const NeuTtsSynthesizer synthesizer{*models_};
    auto result = synthesizer.synthesize(text, speaker, emotion, topK, seed, temperature);
    // The line has to be built before the return below moves the samples away, or it could no
    // longer count them.
    neuTtsManagerLogger().info(synthesizedLine(result.samples.size(), result.codeCount, result.prefillSeconds,
                                               result.decodeSeconds, result.generatedTokenCount,
                                               result.codecSeconds));
    return {std::move(result.samples), NeuTtsConstants::sampleRate};
}

}  // namespace velomir
