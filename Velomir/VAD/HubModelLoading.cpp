#include "Velomir/VAD/HubModelLoading.hpp"

namespace velomir {

// The hub client's load-with-recovery and repository download are wired in here; until they
// are part of the package these refuse instead of pretending to download.
ModelSetLoader hubModelSetLoader() {
    return [](const ModelSetRequest& request) -> LoadedModels {
        throw ModelHubUnavailable("load the models of " + name(request.repo));
    };
}

RepoDownloader hubRepoDownloader() {
    return [](const RepoDownloadRequest& request) {
        throw ModelHubUnavailable("download " + name(request.repo));
    };
}

}  // namespace velomir
