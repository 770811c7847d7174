#pragma once
// How engines get their models from the model hub: the hub's model-set load (cache check,
// download of what is missing, timed loads, and its one recovery policy around them) and its
// repository download. Engines take these as replaceable functions, so tests and embedding
// programs can hand in models without a hub.
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velomir {

// Same arguments and result as ModelHub::loadModelsWithRecovery; a requested name may be absent.
using ModelSetLoader = std::function<ModelHub::LoadedModels(
    const ModelHub::LoadRequest&, const std::vector<std::string>& modelNames, coreml::MLComputeUnits)>;

// The hub client's model-set load (its repository download, RepoDownloader, lives with the
// offline model sets). Blocking; throws the hub's errors.
ModelSetLoader hubModelSetLoader();

}  // namespace velomir
