#pragma once
// What the Kokoro engine reads from disk for one variant: the seven stage models, the vocabulary
// and the voice packs. A load makes the repository present (downloads and cache migration
// first), loads the seven bundles with their compute units and vocab.json, commits them together
// and then loads the variant's default voice; a failure before the commit leaves the store as
// it was. Concurrent loadIfNeeded calls share one load, which unload() cancels. No lock is held
// across a download or a model load.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneComputeUnits.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneConstants.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneFrontEnds.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVocab.hpp"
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
                        KokoroAneVariant variant = KokoroAneVariant::english, RepositoryFolder repositoryFolder = {});
    ~KokoroAneModelStore();

    KokoroAneVersion version() const noexcept { return KokoroAneVersion::legacy; }
    KokoroAneVariant variant() const noexcept { return variant_; }
    bool isLoaded();
    // Loaded at once, else the running load's outcome, else a new load's. Blocks.
    void loadIfNeeded();
    // One full load: ensureModels, the seven bundles (a missing one: modelNotLoaded with its
    // name), vocab.json, the commit, then the default voice (its failure is thrown, the commit
    // stands). Errors pass unchanged; cancellation is checked before the commit.
    void loadModels();

    // KokoroAneError::modelNotLoaded(bundle name) when absent.
    ModelRef model(KokoroAneStage stage);
    // modelNotLoaded("vocab.json") when absent.
    KokoroAneVocab vocabulary();
    // Cached, else fetched and read; modelNotLoaded("voice pack (repo not initialized)") before a
    // load.
    KokoroAneVoicePack voicePack(const std::string& name);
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

    const AppLogger logger_{"KokoroAneModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    const RepositoryFolder repositoryFolder_;
    std::mutex mutex_;
    std::shared_ptr<LoadTask> loadingTask_;
    std::map<KokoroAneStage, ModelRef> models_;
    std::optional<KokoroAneVocab> vocab_;
    std::unordered_map<std::string, KokoroAneVoicePack> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    KokoroAneFrontEnds frontEnds_;
};

}  // namespace velomir
