#include "Velomir/ModelHub/HubModelLoading.hpp"

#include "Velomir/ModelHub/RepoDownload.hpp"

namespace velomir {

ModelSetLoader hubModelSetLoader() { return &ModelHub::loadModelsWithRecovery; }

RepoDownloader hubRepoDownloader() {
    return [](const ModelHub::LoadRequest& request) {
        ModelHub::downloadRepo(request.repo, request.directory, request.variant, {}, request.config,
                               request.progressHandler);
    };
}

}  // namespace velomir
