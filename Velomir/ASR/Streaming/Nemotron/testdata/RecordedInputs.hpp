#pragma once
// For tests and benchmarks of the multilingual recognizer: a folder's model replaced by one that
// runs the real bundle (kept beside it as "<stem>.real") and records the input arrays of every
// prediction, so a caller can see what was fed and whether an array was made anew.
#include "Platform/CoreML/Loading/BundleKindRegistry.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velomir::testing {

struct RecordedInput {
    std::string name;
    std::shared_ptr<coreml::MLMultiArray> array;  // kept alive, so addresses stay distinct
    double firstValue = 0;                        // element 0 when it was fed
};

class RecordedInputs {
public:
    static RecordedInputs& shared() {
        static RecordedInputs inputs;
        return inputs;
    }
    void add(RecordedInput input) {
        std::lock_guard lock(mutex_);
        inputs_.push_back(std::move(input));
    }
    // What was recorded since the last take, in order; the record is emptied.
    std::vector<RecordedInput> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(inputs_, {});
    }

private:
    std::mutex mutex_;
    std::vector<RecordedInput> inputs_;
};

class RecordingBackend final : public coreml::MLModelBackend {
public:
    explicit RecordingBackend(std::shared_ptr<coreml::MLModel> model) : model_(std::move(model)) {}
    const coreml::MLModelDescription& modelDescription() const override { return model_->modelDescription(); }
    std::map<std::string, coreml::MLFeatureValue> predict(const coreml::MLFeatureProvider& input,
                                                          coreml::MLState*) override {
        for (const auto& [name, description] : model_->modelDescription().inputDescriptionsByName)
            if (const auto value = input.featureValue(name); value && value->multiArrayValue())
                RecordedInputs::shared().add({name, value->multiArrayValue(), value->multiArrayValue()->value(0)});
        const auto result = model_->prediction(input);
        std::map<std::string, coreml::MLFeatureValue> outputs;
        for (const auto& [name, description] : model_->modelDescription().outputDescriptionsByName)
            if (auto value = result->featureValue(name)) outputs.emplace(name, *value);
        return outputs;
    }

private:
    std::shared_ptr<coreml::MLModel> model_;
};

// Replaces `folder`'s "<stem>.mlmodelc" with the recording one.
inline void recordInputsOf(const std::filesystem::path& folder, const std::string& stem) {
    namespace fs = std::filesystem;
    coreml::registerBundleKind({"recorded inputs",
                                [](const fs::path& bundle) { return fs::exists(bundle / "recorded-from"); },
                                [](const fs::path& bundle, const coreml::MLModelConfiguration& configuration) {
                                    std::ifstream from(bundle / "recorded-from");
                                    std::string real;
                                    std::getline(from, real);
                                    return std::make_shared<RecordingBackend>(coreml::MLModel::load(real, configuration));
                                }});
    const auto real = folder / (stem + ".real");
    fs::rename(folder / (stem + ".mlmodelc"), real);
    const auto recorded = folder / (stem + ".mlmodelc");
    fs::create_directories(recorded);
    fs::copy_file(real / "coremldata.bin", recorded / "coremldata.bin");
    std::ofstream(recorded / "recorded-from") << (real.string() + "\n");
}

}  // namespace velomir::testing
