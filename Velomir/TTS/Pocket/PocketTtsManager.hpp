#pragma once
// The front door of the natural voice: one manager per language pack. It owns the pack's model
// store, loads it (initialize), synthesizes whole texts (WAV bytes, the full result, or a file),
// streams frames, makes streaming sessions, and clones, saves and loads voices. Every synthesis
// and session call binds the manager's store on the calling thread for its length.
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/PocketTtsModelOptions.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace velomir {

class PocketTtsModelStore;
class PocketTtsSession;

class PocketTtsManager {
public:
    // Loads nothing. `statefulModelsSupported` is the platform's gate of the stateful placement.
    PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                     std::optional<std::filesystem::path> modelsDirectory, PocketTtsPrecision precision,
                     PocketTtsModelPlacement placement, PocketTtsComputeUnits computeUnits = {},
                     bool statefulModelsSupported = coreml::statefulModelsSupported());
    ~PocketTtsManager();

    bool isInitialized() const noexcept { return initialized_; }
    PocketTtsLanguage language() const noexcept { return language_; }
    PocketTtsModelStore& modelStore() noexcept { return *store_; }

    // Fetches and loads the pack; the store's error is thrown. Blocks.
    void initialize();

    // The calls below throw modelNotFound "PocketTTS model not initialized" before initialize
    // (and after cleanup). A missing voice name means the default voice. No seed: each call
    // samples afresh. Block.
    std::vector<std::uint8_t> synthesize(const std::string& text, const std::optional<std::string>& voice,
                                         bool postProcess, std::int64_t maxTokensPerChunk, float temperature);
    std::vector<std::uint8_t> synthesizeWithVoiceData(const std::string& text, const PocketTtsVoiceData& voice,
                                                      bool postProcess, std::int64_t maxTokensPerChunk,
                                                      float temperature);
    PocketTtsSynthesizer::SynthesisResult synthesizeDetailed(const std::string& text,
                                                             const std::optional<std::string>& voice, bool postProcess,
                                                             std::int64_t maxTokensPerChunk, float temperature);
    PocketTtsSynthesizer::FrameStream synthesizeStreaming(const std::string& text,
                                                          const std::optional<std::string>& voice,
                                                          std::int64_t maxTokensPerChunk, float temperature);
    PocketTtsSynthesizer::FrameStream synthesizeStreamingWithVoiceData(const std::string& text,
                                                                       const PocketTtsVoiceData& voice,
                                                                       std::int64_t maxTokensPerChunk,
                                                                       float temperature);
    std::shared_ptr<PocketTtsSession> makeSession(const std::optional<std::string>& voice,
                                                  std::optional<std::uint64_t> seed, float temperature);
    std::shared_ptr<PocketTtsSession> makeSessionWithVoiceData(const PocketTtsVoiceData& voice,
                                                               std::optional<std::uint64_t> seed, float temperature);
    // Synthesizes, then replaces `file` with the WAV atomically; a failure leaves it as it was
    // ("Saved synthesized audio to: <name>").
    void synthesizeToFile(const std::string& text, const std::filesystem::path& file,
                          const std::optional<std::string>& voice, bool postProcess, std::int64_t maxTokensPerChunk,
                          float temperature);

    void setDefaultVoice(std::string name);
    // Marks the manager uninitialized; the store keeps its models.
    void cleanup() noexcept { initialized_ = false; }

    // Cloning needs no initialize and binds nothing. Block.
    bool isVoiceCloningAvailable();
    PocketTtsVoiceData cloneVoiceFromFile(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoiceFromSamples(std::span<const float> samples);
    void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
    PocketTtsVoiceData cloneAndSaveVoice(const std::filesystem::path& audioFile, const std::filesystem::path& file);
    PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

private:
    void requireInitialized() const;
    std::string voiceName(const std::optional<std::string>& voice);

    const AppLogger logger_{"PocketTtsManager"};
    std::unique_ptr<PocketTtsModelStore> store_;
    std::mutex voiceMutex_;
    std::string defaultVoice_;
    std::atomic<bool> initialized_{false};
    const PocketTtsLanguage language_;
};

}  // namespace velomir
