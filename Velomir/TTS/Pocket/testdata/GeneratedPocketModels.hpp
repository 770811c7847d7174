#pragma once
// For tests: the generated english pack written once into a private folder, its models loaded
// through the interpreter, and a recorder that wraps a model to keep every input it was given.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace velomir::testing {

struct GeneratedPocketModels {
    GeneratedPocketModels() {
        mlbundle::writePocketBundles(folder.path());
        const auto load = [&](const char* file) { return coreml::MLModel::load(pack() / file); };
        condPrefill = load("cond_prefill.mlmodelc");
        flowLMStep = load("flowlm_step.mlmodelc");
        flowDecoder = load("flow_decoder_fused.mlmodelc");
        mimiDecoder = load("mimi_decoder.mlmodelc");
        condKeys = PocketTtsLayerKeys::discover(condPrefill->modelDescription(), false, 6, "cond_prefill");
        flowKeys = PocketTtsLayerKeys::discover(flowLMStep->modelDescription(), true, 6, "flowlm_step");
        mimiKeys = PocketTtsMimiKeys::discover(mimiDecoder->modelDescription());
    }
    std::filesystem::path pack() const { return folder.path() / "v2.1" / "english"; }

    // Shared by the tests of one program; loaded at first use.
    static const GeneratedPocketModels& shared() {
        static const GeneratedPocketModels models;
        return models;
    }

    testhub::TemporaryFolder folder;
    std::shared_ptr<coreml::MLModel> condPrefill, flowLMStep, flowDecoder, mimiDecoder;
    PocketTtsLayerKeys condKeys, flowKeys;
    PocketTtsMimiKeys mimiKeys;
};

// Runs `model` and keeps a copy of each call's inputs.
struct RecordingModel {
    explicit RecordingModel(std::shared_ptr<coreml::MLModel> wrapped) : inner(std::move(wrapped)) {
        model = coreml::MLModel::make(coreml::makeFunctionBackend(
            inner->modelDescription(), [this](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                std::map<std::string, coreml::MLFeatureValue> seen, outputs;
                for (const auto& name : input.featureNames()) seen[name] = *input.featureValue(name);
                {
                    std::lock_guard lock(mutex);
                    calls.push_back(seen);
                }
                const auto result = inner->prediction(coreml::MLDictionaryFeatureProvider(seen));
                for (const auto& name : result->featureNames()) outputs[name] = *result->featureValue(name);
                return outputs;
            }));
    }
    std::shared_ptr<coreml::MLModel> inner, model;
    std::mutex mutex;
    std::vector<std::map<std::string, coreml::MLFeatureValue>> calls;
};

}  // namespace velomir::testing
