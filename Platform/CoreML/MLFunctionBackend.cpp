/*
 * Puts a plain function and a fixed description behind the backend interface, so that a model made
 * in code is called like a loaded one.
 */
#include "Platform/CoreML/MLModelBackend.hpp"

namespace coreml {
namespace {

class FunctionBackend : public MLModelBackend {
public:
    FunctionBackend(MLModelDescription description, MLModelFunction function)
        : description_(std::move(description)), function_(std::move(function)) {}

    const MLModelDescription& modelDescription() const override { return description_; }

    // Backings are not seen here: the inherited predictWithBackings drops the options and calls
    // this. No lock is taken, so the function itself must bear several calls at once.
    std::map<std::string, MLFeatureValue> predict(const MLFeatureProvider& input,
                                                  MLState* state) override {
        return function_(input, state);
    }

private:
    MLModelDescription description_;
    MLModelFunction function_;
};

}  // namespace

std::shared_ptr<MLModelBackend> makeFunctionBackend(MLModelDescription description,
                                                    MLModelFunction function) {
    return std::make_shared<FunctionBackend>(std::move(description), std::move(function));
}

}  // namespace coreml
