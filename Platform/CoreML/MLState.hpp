#pragma once
// The state of a stateful model: named multi-arrays that predictions read and update in place.
// Made by MLModel::makeState, zero-filled; one prediction uses a state at a time.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace coreml {

// Whether this platform runs stateful models (MLModel::makeState and predictions with a state):
// the one gate the engines that have a stateful and a stateless road ask.
bool statefulModelsSupported() noexcept;

class MLState {
public:
    explicit MLState(std::map<std::string, std::shared_ptr<MLMultiArray>> buffers);

    // Runs `body` with the state's array of that name, under the state's lock; throws
    // MLModelError for an unknown name.
    void withMultiArray(const std::string& stateName,
                        const std::function<void(MLMultiArray&)>& body);

    // For a prediction: holds the lock for the prediction's whole length.
    std::unique_lock<std::mutex> lockForPrediction() { return std::unique_lock(mutex_); }
    // The array of that name (caller holds the lock); throws MLModelError when unknown.
    MLMultiArray& buffer(const std::string& stateName);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<MLMultiArray>> buffers_;
};

}  // namespace coreml
