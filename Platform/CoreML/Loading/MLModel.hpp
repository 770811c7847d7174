#pragma once
// A loaded model: a compiled bundle folder or a function made in code, behind one interface.
// Predictions check their inputs against the model's description (data type, and a shape the
// feature allows), run on the CPU and honour the output backings that fit. The compute units of the configuration are kept and logged.
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLModelDescription.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace coreml {

class MLState;

class MLModel {
public:
    // Loads a compiled model folder ("<Name>.mlmodelc" holding "coremldata.bin") through the
    // first registered bundle kind that recognizes it. Throws MLModelError (code io) when the
    // folder is missing, is not a compiled model, or no kind can load it.
    static std::shared_ptr<MLModel> load(const std::filesystem::path& url,
                                         const MLModelConfiguration& configuration = {});
    // A model made in code.
    static std::shared_ptr<MLModel> make(std::shared_ptr<MLModelBackend> backend,
                                         const MLModelConfiguration& configuration = {},
                                         std::string name = "function model");

    // Compiles a model package (.mlpackage): reads and checks it, writes the compiled form this
    // platform loads into a fresh "$TMPDIR/<UUID>/<name>.mlmodelc" and returns that folder (see
    // MLPackage/MLPackage.hpp). Throws MLModelError as loading does, naming the file.
    static std::filesystem::path compileModel(const std::filesystem::path& url);

    const MLModelDescription& modelDescription() const { return backend_->modelDescription(); }
    const MLModelConfiguration& configuration() const noexcept { return configuration_; }
    const std::string& name() const noexcept { return name_; }

    // Runs the model once. Throws MLModelError (code featureType) for a missing or mismatched
    // input, or when the model is stateful; a backing never fails it (MLPredictionOptions).
    std::shared_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input,
                                                  const MLPredictionOptions& options = {}) const;
    // Runs a stateful model with `state` (made by makeState), updated in place.
    std::shared_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input, MLState& state,
                                                  const MLPredictionOptions& options = {}) const;
    // The asynchronous form. Blocks; throws foundation::CancellationError when the current
    // task's token is cancelled before the prediction starts or by the time it ends (the result
    // is then dropped).
    std::shared_ptr<MLFeatureProvider> asyncPrediction(
        const MLFeatureProvider& input, const MLPredictionOptions& options = {}) const;

    // A fresh, zero-filled state for a stateful model; throws MLModelError when it has none.
    std::shared_ptr<MLState> makeState() const;

private:
    MLModel(std::shared_ptr<MLModelBackend> backend, MLModelConfiguration configuration,
            std::string name);
    std::shared_ptr<MLFeatureProvider> run(const MLFeatureProvider& input, MLState* state,
                                           const MLPredictionOptions& options) const;

    std::shared_ptr<MLModelBackend> backend_;
    MLModelConfiguration configuration_;
    std::string name_;
};

}  // namespace coreml
