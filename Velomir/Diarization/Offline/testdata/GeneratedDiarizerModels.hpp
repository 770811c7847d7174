#pragma once
// For tests: the generated diarizer models (tools/mlbundle) placed in a models folder the way
// the hub's download leaves them, so the diarizer finds them without a network.
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"

#include <filesystem>
#include <string>

namespace velomir::testmodels {

// Writes <modelsFolder>/speaker-diarization/ with the four bundles, plda-parameters.json and the
// revision marker of the pinned diarizer revision; returns that folder.
inline std::filesystem::path cacheGeneratedDiarizerModels(const std::filesystem::path& modelsFolder,
                                                          const mlbundle::DiarizerBundles& layout = {}) {
    const auto folder = modelsFolder / folderName(Repo::diarizer);
    ModelHub::prepareRevisionFolder(folder, std::string(kDiarizerRevision));  // folder and marker
    mlbundle::writeDiarizerBundles(folder, layout);
    return folder;
}

}  // namespace velomir::testmodels
