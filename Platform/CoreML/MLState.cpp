/*
 * Looks up a state's arrays by name and hands them out by reference, so what a caller writes there
 * stays for the next prediction.
 */
#include "Platform/CoreML/MLState.hpp"

#include "Platform/CoreML/MLModelError.hpp"

namespace coreml {

// The interpreter keeps every state as plain arrays: no system version withholds them.
bool statefulModelsSupported() noexcept { return true; }

MLState::MLState(std::map<std::string, std::shared_ptr<MLMultiArray>> buffers)
    : buffers_(std::move(buffers)) {}

MLMultiArray& MLState::buffer(const std::string& stateName) {
    auto found = buffers_.find(stateName);
    if (found == buffers_.end())
        throw MLModelError(MLModelError::Code::featureType,
                           "The model has no state named \"" + stateName + "\".");
    return *found->second;
}

void MLState::withMultiArray(const std::string& stateName,
                             const std::function<void(MLMultiArray&)>& body) {
    // The mutex is not recursive, so `body` must not call withMultiArray or lockForPrediction on
    // the same state; buffer takes no lock itself.
    std::lock_guard lock(mutex_);
    body(buffer(stateName));
}

}  // namespace coreml
