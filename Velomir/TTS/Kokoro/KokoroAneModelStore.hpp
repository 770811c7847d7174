#pragma once
// What the Kokoro engine reads from disk for one variant: the seven stage models (the legacy set)
// or the bucketed ANE-v3 pipeline, the vocabulary and the voice packs. A legacy load makes the
// repository present (downloads and cache migration first), loads the seven bundles with their
// compute units and vocab.json, commits them together and then loads the variant's default
// voice; a v3 load checks the system, the variant and the compute units before anything is
// fetched, makes the verified v3 assets present, then loads vocab.json, the default voice and
// the pipeline and commits them together. A failure before the commit leaves the store as it
// was. Concurrent loadIfNeeded calls share one load, which unload() cancels. No lock is held
// across a download or a model load.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneComputeUnits.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneFrontEnds.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include "Platform/Foundation/Cancellation.hpp"

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace coreml {
class MLModel;
}

namespace velomir {

class KokoroAneModelStore {
public:
    using ModelRef = std::shared_ptr<coreml::MLModel>;
    // The repository folder with every file present (KokoroAneResourceDownloader::ensureModels).
    using RepositoryFolder = std::function<std::filesystem::path(KokoroAneVariant variant,
                                                                 const std::optional<std::filesystem::path>& directory)>;

    KokoroAneModelStore(std::optional<std::filesystem::path> directory,
                        KokoroAneComputeUnits computeUnits = KokoroAneComputeUnits::defaultUnits(),
                        KokoroAneVariant variant = KokoroAneVariant::english,
                        KokoroAneVersion version = KokoroAneVersion::legacy, RepositoryFolder repositoryFolder = {});
    ~KokoroAneModelStore();

    KokoroAneVersion version() const noexcept { return version_; }
    KokoroAneVariant variant() const noexcept { return variant_; }
    bool isLoaded();
    // Loaded at once, else the running load's outcome, else a new load's. Blocks.
    void loadIfNeeded();
    // One full load. Legacy: ensureModels, the seven bundles (a missing one: modelNotLoaded with
    // its name), vocab.json, the commit, then the default voice (its failure is thrown, the
    // commit stands). v3: inputProcessingFailed "ANE-v3 requires system version 15 or newer"
    // (a system that reports an older version), the variant's, "ANE-v3 uses its validated hybrid
    // ANE/GPU routing; use default compute units" (units other than the default or aneTailGpu),
    // then KokoroAneV3Assets::ensureAssets, vocab.json, the default voice and the pipeline, and
    // the commit. Errors pass unchanged; cancellation is checked before the commit.
    void loadModels();

    // KokoroAneError::modelNotLoaded(bundle name) when absent.
    ModelRef model(KokoroAneStage stage);
    // modelNotLoaded("vocab.json") when absent.
    KokoroAneVocab vocabulary();
    // Cached, else fetched and read; modelNotLoaded("voice pack (repo not initialized)") before a
    // load.
    KokoroAneVoicePack voicePack(const std::string& name);
    // The v3 pipeline on the ids with the style row (styleTimbre then styleS); a 24 kHz result.
    // modelNotLoaded("ANE-v3") without a pipeline; the pipeline's errors pass unchanged.
    KokoroAneSynthesisResult synthesizeV3(const std::vector<std::int32_t>& inputIds, std::span<const float> styleS,
                                          std::span<const float> styleTimbre, float speed);
    // Also drops the language front ends.
    void unload();
    std::optional<std::filesystem::path> repoDirectory();
    // The variant's language front ends, built on first request.
    KokoroAneFrontEnds& frontEnds() noexcept { return frontEnds_; }

private:
    struct LoadTask {
        std::shared_future<void> outcome;
        foundation::CancellationToken token;
    };
    bool loadedLocked() const;
    void loadLegacy();
    void loadV3();

    const AppLogger logger_{"KokoroAneModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    const KokoroAneVersion version_;
    const RepositoryFolder repositoryFolder_;
    std::mutex mutex_;
    std::shared_ptr<LoadTask> loadingTask_;
    std::map<KokoroAneStage, ModelRef> models_;
    std::shared_ptr<KokoroAneV3Pipeline> v3Pipeline_;
    std::optional<KokoroAneVocab> vocab_;
    std::unordered_map<std::string, KokoroAneVoicePack> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    KokoroAneFrontEnds frontEnds_;
};

}  // namespace velomir
