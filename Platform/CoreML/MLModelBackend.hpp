#pragma once
// What runs behind an MLModel: a function made in code, or a loaded bundle. MLModel checks the
// inputs against the description before it calls predict, and applies output backings after it.
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelDescription.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace coreml {

class MLState;

// Computes every output of the model from `input`. `state` is the state of a stateful
// prediction (its lock held by the caller), else null. Inputs are read-only to the function and
// may be the very arrays the caller will receive outputs in, so outputs go into fresh arrays.
using MLModelFunction = std::function<std::map<std::string, MLFeatureValue>(
    const MLFeatureProvider& input, MLState* state)>;

class MLModelBackend {
public:
    virtual ~MLModelBackend() = default;
    virtual const MLModelDescription& modelDescription() const = 0;
    // Called from any thread, possibly for several predictions at once.
    virtual std::map<std::string, MLFeatureValue> predict(const MLFeatureProvider& input,
                                                          MLState* state) = 0;
    // predict, told the caller's output backings: a backend may compute an output straight into
    // its backing and return that very array, and may write over an input array that is also a
    // backing (the caller gives its contents up). By default, predict.
    virtual std::map<std::string, MLFeatureValue> predictWithBackings(const MLFeatureProvider& input, MLState* state,
                                                                      const MLPredictionOptions& options) {
        (void)options;
        return predict(input, state);
    }
};

// A backend that runs `function` and describes itself with `description`.
std::shared_ptr<MLModelBackend> makeFunctionBackend(MLModelDescription description,
                                                    MLModelFunction function);

}  // namespace coreml
