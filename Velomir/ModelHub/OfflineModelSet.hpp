#pragma once
// How a model set kept as a few bundles (and perhaps a vocabulary) in one repository folder
// below the models root is found, fetched and loaded: a presence test by file name, the
// download with its "already present" and "Downloading …" lines, and the single-model load that
// takes "<name>.mlmodelc" or compiles "<name>.mlpackage" afresh on every load. The offline
// recognizers, the FSMN detector and the CAM++ embedder use it; each keeps its own names, logger
// and precisions and hands them in.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace coreml {
class MLModel;
}

namespace velomir {

class AppLogger;

// Brings the request's repository into the cache below its directory. A replaceable function,
// so tests and embedding programs can fetch without a hub.
using RepoDownloader = std::function<void(const ModelHub::LoadRequest&)>;
// The hub client's repository download. Blocking; throws the hub's errors.
RepoDownloader hubRepoDownloader();

namespace OfflineModelSet {

// Every name exists in `folder` (a plain existence test: a bundle is not opened).
bool allPresent(const std::filesystem::path& folder, const ModelNames::NameSet& names);

// `name` + ".mlmodelc" in `folder`, else `name` + ".mlpackage` compiled into a fresh folder of
// its own (not kept beside the package: every load compiles again). Throws
// ASRError::processingFailed(family + " model not found: " + name) when neither exists, else
// the platform's compile and load errors.
std::shared_ptr<coreml::MLModel> loadModel(const std::string& family, const std::string& name,
                                           const std::filesystem::path& folder,
                                           const coreml::MLModelConfiguration& configuration);

struct Download {
    std::string family;                  // "Canary": "Canary models already present at: …"
    Repo repo = Repo::vad;
    std::optional<std::string> variant;  // handed to the hub
    std::string downloadingLine;         // logged before the download
    std::string finishedLine;            // logged after it; empty: nothing
};

// The repository's folder below the models root. With `force` it is removed first (a failure
// to remove is ignored); otherwise, when `present` says the folder holds the set, the
// "<family> models already present at: <folder>" line is logged and nothing is fetched. Then the
// two lines around the download of the repository into the models root with the standard
// configuration. The downloader's errors pass through unchanged.
std::filesystem::path download(const Download& what, bool force,
                               const std::function<bool(const std::filesystem::path&)>& present,
                               DownloadProgressHandler progressHandler, const AppLogger& logger,
                               const RepoDownloader& downloader);

}  // namespace OfflineModelSet
}  // namespace velomir
