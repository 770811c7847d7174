#pragma once
// The LuxTTS engine's front door: given a short recording of a voice, its transcript and a text,
// speaks the text at 48 kHz in that voice. Long texts become balanced spans of tokens, the first
// continuing the prompt and each later one the span before it; a span that pauses more than its
// text allows is drawn again with another seed (the cleanest pass kept), and the spans are joined
// with 30 ms crossfades. Calls are serialized on one mutex and block; the passes of one call run
// one after another, the current task's cancellation checked before each.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsLazyG2p.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSynthesizer.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

class LuxTtsModelStore;

class LuxTtsManager {
public:
    // One synthesis pass of a span: what LuxTtsSynthesizer::synthesize does.
    using SpanSynthesizer = std::function<LuxTtsSynthesisResult(
        std::span<const std::int32_t> promptTokens, std::span<const std::int32_t> textTokens,
        std::span<const float> promptSamples, std::uint64_t seed, float speed)>;

    // `variant` "gpu" or "ane"; no directory: ~/.cache/velomir/Models. Nothing is loaded yet.
    // `spanSynthesizer` replaces the flow-matching synthesizer built on the store (tests script
    // their passes with it).
    explicit LuxTtsManager(std::optional<std::filesystem::path> directory = std::nullopt,
                           std::string variant = defaultVariant(),
                           std::optional<coreml::MLComputeUnits> computeUnitsOverride = std::nullopt,
                           SpanSynthesizer spanSynthesizer = {});
    ~LuxTtsManager();

    // A manager initialized without a progress handler; initialize's errors are thrown.
    static std::unique_ptr<LuxTtsManager> make(std::optional<std::filesystem::path> directory = std::nullopt,
                                               std::string variant = defaultVariant(),
                                               std::optional<coreml::MLComputeUnits> computeUnitsOverride = std::nullopt);

    // VELOMIR_LUXTTS_VARIANT when it names one, else "gpu".
    static std::string defaultVariant();

    bool isAvailable();
    // Downloads and loads the models once; the store's errors are thrown and nothing is kept.
    void initialize(const DownloadProgressHandler& progressHandler = {});
    // The English G2P, loaded on first use and kept (unload keeps it too).
    std::shared_ptr<const LuxTtsG2p> ensureG2p();

    // The text and the prompt's transcript through the G2P; the text's ellipses, quotes and
    // brackets allow pauses beyond its punctuation.
    LuxTtsSynthesisResult synthesize(const std::string& text, const std::filesystem::path& promptAudio,
                                     const std::string& promptTranscript, std::uint64_t seed, int maxRedraws,
                                     float speed);
    // Phoneme strings as the G2P writes them; `allowedPauses` spread evenly over the text.
    LuxTtsSynthesisResult synthesizePhonemes(const std::string& phonemes, const std::filesystem::path& promptAudio,
                                             const std::string& promptPhonemes, std::uint64_t seed, int maxRedraws,
                                             float speed, int allowedPauses);
    // Token ids as they are.
    LuxTtsSynthesisResult synthesizeTokenIds(std::span<const std::int32_t> tokenIds,
                                             const std::filesystem::path& promptAudio,
                                             std::span<const std::int32_t> promptTokenIds, std::uint64_t seed,
                                             int maxRedraws, float speed, int allowedPauses);
    // The shared core: `pausePositions` are fractions of the text where it allows a pause.
    // Throws LuxTtsError (notInitialized, invalidPromptAudio, inputTooLong, inferenceFailed),
    // the synthesizer's and the store's errors and foundation::CancellationError.
    LuxTtsSynthesisResult synthesizeContinuation(std::span<const std::int32_t> targetTokens,
                                                 const std::filesystem::path& promptAudio,
                                                 std::span<const std::int32_t> promptTokens, std::uint64_t seed,
                                                 int maxRedraws, std::span<const double> pausePositions, float speed);

    // Releases the models; a later initialize starts over.
    void unload();

    // (k + 0.5) / count for k = 0 ..< count; none when count ≤ 0.
    static std::vector<double> evenPausePositions(int count);

private:
    LuxTtsSynthesisResult continuationLocked(std::span<const std::int32_t> targetTokens,
                                             const std::filesystem::path& promptAudio,
                                             std::span<const std::int32_t> promptTokens, std::uint64_t seed,
                                             int maxRedraws, std::span<const double> pausePositions, float speed);
    std::shared_ptr<LuxTtsModelStore> requireStore() const;

    const AppLogger logger_{"LuxTtsManager"};
    const std::optional<std::filesystem::path> directory_;
    const std::string variant_;
    const std::optional<coreml::MLComputeUnits> computeUnitsOverride_;
    const SpanSynthesizer scriptedSynthesizer_;
    std::mutex mutex_;
    std::shared_ptr<LuxTtsModelStore> store_;
    SpanSynthesizer synthesizer_;
    LuxTtsLazyG2p g2p_;
};

}  // namespace velomir
