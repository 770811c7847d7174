/*
 * Supplies the names, log lines and compute units of the CAM++ pair to the shared OfflineModelSet
 * helpers, which do the presence check, the download and the loading. Control runs from
 * downloadAndLoad through download, which yields the folder, into load, which returns both models.
 * The only state kept here is a logger.
 */
#include "Velomir/Diarization/Streaming/CampPlusModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <string>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// A function-local static is built at first use, once even when threads race, and does not depend
// on the initialisation order of other files.
const AppLogger& campPlusLogger() {
    static const AppLogger instance("CampPlusModels");
    return instance;
}

}  // namespace

bool CampPlusModels::modelsExist(const fs::path& folder) {
    return OfflineModelSet::allPresent(folder, {std::string(ModelNames::CampPlus::preprocessorFile),
                                                std::string(ModelNames::CampPlus::modelFile)});
}

fs::path CampPlusModels::download(bool force, DownloadProgressHandler progressHandler,
                                  const RepoDownloader& downloader) {
    // modelsExist is handed over as the test for whether a download is needed, so both bundles
    // must be present to skip it.
    return OfflineModelSet::download({.family = "CAM++", .repo = Repo::campPlus, .variant = std::nullopt,
                                      .downloadingLine = "Downloading CAM++ models from HuggingFace...",
                                      .finishedLine = {}},
                                     force, modelsExist, std::move(progressHandler), campPlusLogger(), downloader);
}

CampPlusModels CampPlusModels::load(const fs::path& folder) {
    // Both are loaded before either is kept, so a failure leaves nothing half loaded.
    auto preprocessor = OfflineModelSet::loadModel("CAM++", std::string(ModelNames::CampPlus::preprocessor), folder,
                                                   OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly));
    auto model = OfflineModelSet::loadModel("CAM++", std::string(ModelNames::CampPlus::model), folder,
                                            OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuAndGPU));
    // Reached only when both loads succeeded, since a failure leaves by exception.
    campPlusLogger().info("Loaded CAM++ speaker-embedding models");
    // The order must follow the struct's fields: both pointers have the same type, so the compiler
    // would not notice a swap.
    return {std::move(preprocessor), std::move(model)};
}

CampPlusModels CampPlusModels::downloadAndLoad(DownloadProgressHandler progressHandler,
                                               const RepoDownloader& downloader) {
    // Without force, bundles already in the folder are loaded as they are.
    return load(download(false, std::move(progressHandler), downloader));
}

}  // namespace velomir
