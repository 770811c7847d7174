#pragma once
// Everything one Pocket language pack needs at run time: the models of the chosen placement,
// their cache keys, the Mimi decoder's keys, the pack's constants and the voices resolved so
// far; the Mimi encoder and the speaker projection only once live cloning asks for them.
// Calls are serialized on one mutex; downloads run outside it, and a load's "already done" check
// is repeated after its download. A load assigns the models, keys and constants together, so a
// failed load is tried again from the start by the next one.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/PocketTtsModelOptions.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStateEngine.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceCloner.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class PocketTtsModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;

    using SpeakerProjection = PocketTtsVoiceCloner::SpeakerProjection;

    // `statefulModelsSupported` says whether the platform runs multifunction stateful models
    // (true here; tests turn it off).
    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                        PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                        PocketTtsComputeUnits computeUnits = {},
                        bool statefulModelsSupported = coreml::statefulModelsSupported());
    ~PocketTtsModelStore();

    // Fetches the pack when needed and loads it; nothing once loaded. Blocks.
    void load();

    ModelRef condStep();
    ModelRef condPrefill();
    bool hasCondPrefill();
    ModelRef flowlmStep();
    ModelRef flowDecoder();
    ModelRef mimiDecoder();
    PocketTtsConstantsBundle constants();
    std::filesystem::path repositoryDirectory();
    std::optional<PocketTtsLayerKeys> condLayerKeys();
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys();
    std::optional<PocketTtsLayerKeys> flowlmLayerKeys();
    std::optional<PocketTtsMimiKeys> mimiDecoderKeys();
    std::optional<PocketTtsStateModels> stateModels();

    // The voice by its name as asked, read (and fetched) once. Blocks.
    PocketTtsVoiceData voiceData(const std::string& voiceName);

    // The pack's own encoder (not for english) or the shared one, opened once. Blocks.
    void loadMimiEncoderIfNeeded();
    ModelRef mimiEncoder();
    bool mimiEncoderIsPackLocal();
    bool isMimiEncoderAvailable();
    std::optional<SpeakerProjection> speakerProjection();
    // A voice cloned with the loaded encoder: the pack's own takes no projection, the shared one
    // the store's (when its files are there). Throws modelNotFound "Mimi encoder not loaded. Call
    // loadMimiEncoderIfNeeded() first." before loadMimiEncoderIfNeeded, and the cloner's errors.
    // Blocks.
    PocketTtsVoiceData cloneVoiceFromFile(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoiceFromSamples(std::span<const float> samples);
    // The file's `count` little-endian floats; nothing when unreadable or of another size.
    std::optional<std::vector<float>> readFloatFile(const std::filesystem::path& file, std::size_t count) const;

    PocketTtsLanguage language() const noexcept { return language_; }
    PocketTtsPrecision precision() const noexcept { return precision_; }
    PocketTtsModelPlacement placement() const noexcept { return placement_; }
    const PocketTtsComputeUnits& computeUnits() const noexcept { return computeUnits_; }
    bool statefulModelsSupported() const noexcept { return statefulModelsSupported_; }

private:
    bool isLoaded() const;
    void loadPack(const std::filesystem::path& languageFolder);
    void loadStateModels(const std::filesystem::path& languageFolder);
    ModelRef open(const std::filesystem::path& languageFolder, const std::string& file,
                  const coreml::MLModelConfiguration& configuration) const;
    template <typename T> T required(const std::optional<T>& field, const char* message) const;

    const AppLogger logger_{"com.velomir.tts", "PocketTtsModelStore"};
    std::mutex mutex_;
    ModelRef condStepModel_, condPrefillModel_, flowlmStepModel_, flowDecoderModel_, mimiDecoderModel_;
    ModelRef mimiEncoderModel_;
    bool mimiEncoderIsPackLocal_ = false;
    std::optional<SpeakerProjection> speakerProjectionCache_;
    std::optional<PocketTtsStateModels> stateModelsStore_;
    std::optional<PocketTtsConstantsBundle> constantsBundle_;
    std::map<std::string, PocketTtsVoiceData> voiceCache_;
    std::optional<std::filesystem::path> languageRootDirectory_;
    std::optional<PocketTtsLayerKeys> condLayerKeys_, condPrefillLayerKeys_, flowlmLayerKeys_;
    std::optional<PocketTtsMimiKeys> mimiDecoderKeysCache_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsLanguage language_;
    const PocketTtsPrecision precision_;
    const PocketTtsModelPlacement placement_;
    const PocketTtsComputeUnits computeUnits_;
    const bool statefulModelsSupported_;
};

}  // namespace velomir
