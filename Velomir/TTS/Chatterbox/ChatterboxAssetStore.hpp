#pragma once
// The cache and download steps both Chatterbox model sets share. A set is one hub repository
// cached in <root>/<folder>: four bundles (prefill, stateful decode, flow, vocoder) the hub
// client fetches, and auxiliary files beside them that are fetched one plain request each.
// ensurePresent() checks every file and fetches what is missing; loadBundles() loads the four on
// CPU and GPU; loadWithRepair() reads the auxiliary files and, when they fail to load, deletes and
// fetches them once more (never offline, never after a cancellation). Blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace coreml {
class MLModel;
}

namespace velomir {

class AppLogger;

struct ChatterboxRepository {
    Repo repo;
    std::string_view localFolder;       // the cache folder under the root
    std::string_view fetchDescription;  // "<description> <file>" names a fetched file
    std::array<std::string_view, 4> bundles;  // prefill, decode, flow, vocoder
    std::span<const std::string_view> auxiliaryFiles;
    std::optional<std::string> variant;  // the hub client's variant of the four bundles
    std::string foundLine;               // logged with the folder's path when every file is present
    std::string downloadingLine;         // logged when one is missing
    const AppLogger* logger = nullptr;
};

struct ChatterboxBundleSet {
    std::shared_ptr<coreml::MLModel> prefill;
    std::shared_ptr<coreml::MLModel> decode;
    std::shared_ptr<coreml::MLModel> flow;
    std::shared_ptr<coreml::MLModel> vocoder;
};

namespace ChatterboxAssetStore {

// The synthesis cache root plus "Models", created when missing.
std::filesystem::path defaultCacheDirectory();

// The repository folder under `root`, every file of it present. The hub client's, the fetch's
// and the file system's errors pass through unchanged.
std::filesystem::path ensurePresent(const ChatterboxRepository& repository, const std::filesystem::path& root,
                                    const DownloadProgressHandler& progressHandler);

ChatterboxBundleSet loadBundles(const ChatterboxRepository& repository, const std::filesystem::path& repoDir);

// Fetches each auxiliary file missing in the folder from the hub's resolve address, in order,
// stopping at the first failure.
void fetchAuxiliaryFiles(const ChatterboxRepository& repository, const std::filesystem::path& repoDir);

// Runs `load`; when it fails, offline the failure is logged and rethrown, a cancellation is
// rethrown, anything else is logged, the auxiliary files are deleted and fetched again and
// `load` runs once more, its failure now final.
void loadWithRepair(const ChatterboxRepository& repository, const std::filesystem::path& repoDir,
                    const std::function<void()>& load);

// A model set of the repository (its four bundles and its auxiliary assets' tokenizer, tables
// and voice, with the folder they came from): the folder under `root` made complete
// (ensurePresent), its bundles loaded, then `loadAssets(repoDir)` run through loadWithRepair.
template <typename Models, typename LoadAssets>
Models loadModels(const ChatterboxRepository& repository, const std::filesystem::path& root,
                  const DownloadProgressHandler& progressHandler, LoadAssets&& loadAssets) {
    const std::filesystem::path repoDir = ensurePresent(repository, root, progressHandler);
    auto bundles = loadBundles(repository, repoDir);
    decltype(loadAssets(repoDir)) assets;
    loadWithRepair(repository, repoDir, [&] { assets = loadAssets(repoDir); });
    Models models;
    models.prefill = std::move(bundles.prefill);
    models.decode = std::move(bundles.decode);
    models.flow = std::move(bundles.flow);
    models.vocoder = std::move(bundles.vocoder);
    models.tokenizer = std::move(assets.tokenizer);
    models.tables = std::move(assets.tables);
    models.voice = std::move(assets.voice);
    models.repoDir = repoDir;
    return models;
}

}  // namespace ChatterboxAssetStore
}  // namespace velomir
