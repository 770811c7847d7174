/*
 * Puts one model store behind the synthesis, session and voice calls. A synthesis or session call
 * first checks the initialized flag, then binds the store for the length of the call, then hands
 * over to PocketTtsSynthesizer with the manager's language. Cloning goes straight to the store
 * after loading its encoder, and saving and loading voices use PocketTtsVoiceCloner alone. The
 * default voice has its own mutex and the initialized flag is atomic.
 */
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsModelStore.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesis.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceCloner.hpp"

namespace velomir {

namespace S = PocketTtsSynthesizer;

PocketTtsManager::PocketTtsManager(std::string defaultVoice, PocketTtsLanguage language,
                                   std::optional<std::filesystem::path> modelsDirectory, PocketTtsPrecision precision,
                                   PocketTtsModelPlacement placement, PocketTtsComputeUnits computeUnits,
                                   bool statefulModelsSupported)
    : store_(std::make_unique<PocketTtsModelStore>(language, std::move(modelsDirectory), precision, placement,
                                                   computeUnits, statefulModelsSupported)),
      defaultVoice_(std::move(defaultVoice)),
      language_(language) {}

// Defined here because the header only forward-declares PocketTtsModelStore, and unique_ptr needs
// the complete type to delete it.
PocketTtsManager::~PocketTtsManager() = default;

void PocketTtsManager::initialize() {
    // Loading comes before the flag: if it throws on the first call, the manager stays
    // uninitialized and synthesis keeps being refused.
    store_->load();
    initialized_ = true;
    logger_.notice("PocketTtsManager initialized");
}

void PocketTtsManager::requireInitialized() const {
    if (!initialized_) throw PocketTTSError::modelNotFound("PocketTTS model not initialized");
}

std::string PocketTtsManager::voiceName(const std::optional<std::string>& voice) {
    if (voice) return *voice;
    // The lock covers just the copy of the default name; a voice given by the caller needs no
    // lock.
    std::lock_guard lock(voiceMutex_);
    return defaultVoice_;
}

void PocketTtsManager::setDefaultVoice(std::string name) {
    std::lock_guard lock(voiceMutex_);
    defaultVoice_ = std::move(name);
}

std::vector<std::uint8_t> PocketTtsManager::synthesize(const std::string& text, const std::optional<std::string>& voice,
                                                       bool postProcess, std::int64_t maxTokensPerChunk,
                                                       float temperature) {
    // Shares the whole path with synthesizeDetailed, including the initialized check, and keeps
    // only the WAV bytes.
    return synthesizeDetailed(text, voice, postProcess, maxTokensPerChunk, temperature).audio;
}

std::vector<std::uint8_t> PocketTtsManager::synthesizeWithVoiceData(const std::string& text,
                                                                    const PocketTtsVoiceData& voice, bool postProcess,
                                                                    std::int64_t maxTokensPerChunk, float temperature) {
    requireInitialized();
    // The binding must be a named local: it has to live until the synthesizer call below returns,
    // since the synthesizer throws when no store is bound.
    S::ModelStoreBinding binding(*store_);
    return S::synthesize(text, voice, {temperature, maxTokensPerChunk, std::nullopt, language_}, postProcess).audio;
}

S::SynthesisResult PocketTtsManager::synthesizeDetailed(const std::string& text,
                                                        const std::optional<std::string>& voice, bool postProcess,
                                                        std::int64_t maxTokensPerChunk, float temperature) {
    requireInitialized();
    S::ModelStoreBinding binding(*store_);
    // The default voice is resolved to a name before synthesis starts, so a setDefaultVoice during
    // the call affects only later ones.
    return S::synthesize(text, voiceName(voice), {temperature, maxTokensPerChunk, std::nullopt, language_},
                         postProcess);
}

S::FrameStream PocketTtsManager::synthesizeStreaming(const std::string& text, const std::optional<std::string>& voice,
                                                     std::int64_t maxTokensPerChunk, float temperature) {
    requireInitialized();
    // This binding ends when the method returns, before the caller pulls frames from the stream.
    S::ModelStoreBinding binding(*store_);
    return S::synthesizeStreaming(text, voiceName(voice), {temperature, maxTokensPerChunk, std::nullopt, language_});
}

S::FrameStream PocketTtsManager::synthesizeStreamingWithVoiceData(const std::string& text,
                                                                  const PocketTtsVoiceData& voice,
                                                                  std::int64_t maxTokensPerChunk, float temperature) {
    requireInitialized();
    S::ModelStoreBinding binding(*store_);
    return S::synthesizeStreaming(text, voice, {temperature, maxTokensPerChunk, std::nullopt, language_});
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSession(const std::optional<std::string>& voice,
                                                                std::optional<std::uint64_t> seed, float temperature) {
    requireInitialized();
    S::ModelStoreBinding binding(*store_);
    // The session factory takes voice data, not a name, so the voice is resolved through the store
    // first; makeSessionWithVoiceData skips that step.
    return S::makeSession(store_->voiceData(voiceName(voice)), seed, temperature, language_);
}

std::shared_ptr<PocketTtsSession> PocketTtsManager::makeSessionWithVoiceData(const PocketTtsVoiceData& voice,
                                                                             std::optional<std::uint64_t> seed,
                                                                             float temperature) {
    requireInitialized();
    S::ModelStoreBinding binding(*store_);
    return S::makeSession(voice, seed, temperature, language_);
}

void PocketTtsManager::synthesizeToFile(const std::string& text, const std::filesystem::path& file,
                                        const std::optional<std::string>& voice, bool postProcess,
                                        std::int64_t maxTokensPerChunk, float temperature) {
    // The whole WAV is in memory before the file is touched, so a synthesis error, including the
    // uninitialized one, can't damage an existing file.
    const auto audio = synthesize(text, voice, postProcess, maxTokensPerChunk, temperature);
    foundation::writeFileAtomically(file, audio);
    // Logs the file name only, not the directory it lies in.
    logger_.notice("Saved synthesized audio to: " + file.filename().string());
}

bool PocketTtsManager::isVoiceCloningAvailable() { return store_->isMimiEncoderAvailable(); }

PocketTtsVoiceData PocketTtsManager::cloneVoiceFromFile(const std::filesystem::path& audioFile) {
    // The encoder is separate from what initialize guards, so it is requested on each clone and
    // there is no requireInitialized here.
    store_->loadMimiEncoderIfNeeded();
    return store_->cloneVoiceFromFile(audioFile);
}

PocketTtsVoiceData PocketTtsManager::cloneVoiceFromSamples(std::span<const float> samples) {
    store_->loadMimiEncoderIfNeeded();
    return store_->cloneVoiceFromSamples(samples);
}

void PocketTtsManager::saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) {
    // Only the audio prompt goes to disk. The prompt length is worked out again from the file size
    // on loading: 53248 bytes are 13 frames of 1024 four-byte floats.
    PocketTtsVoiceCloner::saveVoice(voice.audioPrompt, file);
}

PocketTtsVoiceData PocketTtsManager::cloneAndSaveVoice(const std::filesystem::path& audioFile,
                                                       const std::filesystem::path& file) {
    // Cloning runs first, so a recording that is refused leaves no voice file behind.
    auto voice = cloneVoiceFromFile(audioFile);
    PocketTtsVoiceCloner::saveVoice(voice.audioPrompt, file);
    return voice;
}

// Uses neither the store nor the initialized flag, so a voice can be loaded before the models are.
PocketTtsVoiceData PocketTtsManager::loadVoice(const std::filesystem::path& file) {
    return PocketTtsVoiceCloner::loadVoice(file);
}

}  // namespace velomir
