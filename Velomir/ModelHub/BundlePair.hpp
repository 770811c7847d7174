#pragma once
// A model pair kept as two bundles of one hub repository (a feature preprocessor and the network
// it feeds): where it is kept, whether it is there, how it is fetched and how one of its bundles
// is loaded from its compiled or its package form. Each engine with such a pair (the FSMN
// detector, the CAM++ speaker embedder) names its pair and logs in its own category.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

class AppLogger;

// Brings the request's repository into the cache below its directory. A replaceable function,
// so tests and embedding programs can fetch without a hub.
using RepoDownloader = std::function<void(const ModelHub::LoadRequest&)>;
// The hub client's repository download. Blocking; throws the hub's errors.
RepoDownloader hubRepoDownloader();

namespace ModelHub {

struct BundlePair {
    Repo repo;
    std::string_view engineName;      // "CAM++": the log lines and the not-found message say it
    std::string_view firstBundle;     // the compiled bundles whose presence means no download
    std::string_view secondBundle;
};

// Application Support/Velomir/Models, or Velomir/Models in the temporary folder when the user
// has no Application Support folder.
std::filesystem::path pairModelsDirectory();
// The pair's folder: pairModelsDirectory() / folderName(repo).
std::filesystem::path pairFolder(const BundlePair& pair);
// Both compiled bundles are in `folder` (the second looked at only when the first is there).
bool pairExists(const BundlePair& pair, const std::filesystem::path& folder);
// The pair's folder, fetched through `downloader` unless both bundles are there; `force` removes
// the folder first (a failure to remove is ignored) and always fetches. Logs at info level
// "<engine> models already present at: <folder>" or "Downloading <engine> models from
// HuggingFace...". Blocks; the download's errors pass through.
std::filesystem::path downloadPair(const BundlePair& pair, const AppLogger& logger, bool force,
                                   DownloadProgressHandler progressHandler, const RepoDownloader& downloader);
// `name` + ".mlmodelc" from `folder`, else `name` + ".mlpackage" compiled first (the compiler's
// errors pass through); ASRError::processingFailed "<engine> model not found: <name>" when
// neither exists. Loading errors pass through.
std::shared_ptr<coreml::MLModel> loadPairBundle(const BundlePair& pair, const std::string& name,
                                                const std::filesystem::path& folder,
                                                const coreml::MLModelConfiguration& configuration);

}  // namespace ModelHub
}  // namespace velomir
