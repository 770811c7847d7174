#pragma once
// The one decision every model loader takes after a failed load: is the cache to blame? Only
// then is it deleted and downloaded again; offline mode, a cancellation, a transient network
// failure and a model this machine cannot run keep it.
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <exception>
#include <filesystem>

namespace velomir::ModelHub {

// Logs the reason either way. True: delete the cache and try once more; false: pass `error` up.
bool shouldRecoverFromLoadFailure(const std::exception_ptr& error);

// A whole model this machine cannot run (Core ML "unsupported"), here or in an underlying error.
bool isUnsupportedModelError(const std::exception_ptr& error);

// After a second failure: compares the local files with the sizes the hub publishes and logs
// whether the cache is truncated. Nothing while offline; never fails.
void diagnoseLoadFailure(Repo repo, const std::filesystem::path& directory,
                         const ModelNames::NameSet& names);

}  // namespace velomir::ModelHub
