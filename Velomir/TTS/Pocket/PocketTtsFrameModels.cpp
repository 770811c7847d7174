/*
 * Runs the flow-LM and Mimi models one frame at a time and keeps what each carries to its next
 * call. runFlowLMStep reads and refreshes the KVCacheState, so the steps of one synthesis must run
 * in order on the same state. runMimiDecoder does the same with a MimiState, whose tensors come
 * from initialMimiState before the first frame. rowArray and readFloats copy model outputs into
 * the shapes that the next model or the caller takes.
 */
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <algorithm>

namespace velomir::PocketTtsSynthesizer {

namespace {

namespace fs = std::filesystem;

}  // namespace

FlowLMStepResult runFlowLMStep(const ArrayRef& sequence, const ArrayRef& bosEmb, KVCacheState& state,
                               const coreml::MLModel& model, const PocketTtsLayerKeys& keys) {
    // One step adds one position: 511 of 512 still passes, while 512 throws before the model runs.
    checkKVCapacity(currentPosition(state.positions), 1);
    if (!keys.transformerOut || !keys.eosLogit)
        throw PocketTTSError::processingFailed("flowlm_step layer keys missing transformer/eos outputs");
    FeatureInputs inputs{{"sequence", coreml::MLFeatureValue(sequence)}};
    // Keys that name separate value caches belong to the split layout, whose model is run without
    // this input.
    if (!keys.vCacheKeys) inputs["bos_emb"] = coreml::MLFeatureValue(bosEmb);
    addCacheInputs(inputs, state, static_cast<int>(keys.cacheKeys.size()));
    // The state's cache arrays go in as inputs and are offered again as output backings, so the
    // model can write the new cache in place.
    const auto outputs = model.asyncPrediction(coreml::MLDictionaryFeatureProvider(inputs), cacheBackings(state, keys));
    auto transformer = multiArrayOutput(*outputs, *keys.transformerOut);
    if (!transformer) throw PocketTTSError::processingFailed("Missing flowlm_step transformer output");
    const auto eos = multiArrayOutput(*outputs, *keys.eosLogit);
    if (!eos || eos->count() == 0) throw PocketTTSError::processingFailed("Missing flowlm_step EOS logit");
    const float logit = static_cast<float>(eos->value(0));
    // Runs after both output checks, so a missing transformer or EOS output throws while the state
    // still has its old position counters.
    updateCache(state, *outputs, keys, "flowlm_step");
    return {std::move(transformer), logit};
}

ArrayRef rowArray(const coreml::MLMultiArray& source, std::size_t count) {
    auto row = zeroArray({1, static_cast<std::int64_t>(count)});
    copyLeadingFloats(source, row->data<float>(), count);
    return row;
}

std::vector<float> readFloats(const coreml::MLMultiArray& array, std::size_t count) { return leadingFloats(array, count); }

std::map<std::string, ArrayRef> initialMimiState(const fs::path& languageRoot,
                                                 const std::map<std::string, std::vector<std::int64_t>>& stateShapes) {
    const fs::path folder = languageRoot / ModelNames::PocketTTS::constantsDirectory / "mimi_init_state";
    std::map<std::string, ArrayRef> tensors;
    for (const auto& [name, shape] : stateShapes) {
        // These zeros are the result whenever no usable file is found; an absent file leaves them
        // without a warning.
        auto tensor = zeroArray(shape);
        // A shape such as [0, 4] holds no values, so no file is looked up for it.
        const bool empty = std::find(shape.begin(), shape.end(), 0) != shape.end();
        const fs::path file = folder / (name + ".bin");
        std::error_code error;
        if (!empty && fs::exists(file, error)) {
            std::vector<std::uint8_t> bytes;
            try {  // a pipe, a device or a longer file is refused before it is read
                bytes = foundation::readFileBytes(file, tensor->count() * 4);
            } catch (const foundation::Error&) {
            }
            const auto values = foundation::littleEndianFloats(bytes);
            // A failed read leaves bytes empty and is caught here as a size mismatch. NaN and
            // infinity are refused as well, since this state is fed into the decoder.
            if (values.size() == tensor->count() && bytes.size() == values.size() * 4 && foundation::allFinite(values))
                std::copy(values.begin(), values.end(), tensor->data<float>());
            else
                logger().warning("Mimi initial state " + file.filename().string() + " does not hold the " +
                                 std::to_string(tensor->count()) + " finite values of its tensor; starting it at zero");
        }
        tensors[name] = std::move(tensor);
    }
    return tensors;
}

std::vector<float> runMimiDecoder(std::span<const float> latent, MimiState& state, const coreml::MLModel& model,
                                  const PocketTtsMimiKeys& keys) {
    auto latentInput = zeroArray({1, PocketTtsConstants::latentDim});
    // A short latent keeps the array's zeros in its tail, and a long one is cut at latentDim.
    std::copy_n(latent.begin(), std::min<std::size_t>(latent.size(), PocketTtsConstants::latentDim),
                latentInput->data<float>());
    FeatureInputs inputs{{"latent", coreml::MLFeatureValue(latentInput)}};
    for (const auto& [input, output] : keys.stateMapping) {
        const auto tensor = state.tensors.find(input);
        if (tensor == state.tensors.end())
            throw PocketTTSError::processingFailed("Mimi state missing tensor '" + input + "'");
        inputs[input] = coreml::MLFeatureValue(tensor->second);
    }
    const auto outputs = model.asyncPrediction(coreml::MLDictionaryFeatureProvider(inputs));
    const auto audio = multiArrayOutput(*outputs, keys.audioOutput);
    if (!audio) throw PocketTTSError::processingFailed("Missing Mimi audio output");
    // The samples are copied out before the state is exchanged, and a missing audio output has
    // already thrown with the state untouched.
    auto samples = readFloats(*audio, PocketTtsConstants::samplesPerFrame);
    for (const auto& [input, output] : keys.stateMapping) {
        auto next = multiArrayOutput(*outputs, output);
        if (!next) throw PocketTTSError::processingFailed("Missing Mimi state output: " + output + " (for " + input + ")");
        // Stored under the input's name, because that is the key the next frame's call looks up.
        state.tensors[input] = std::move(next);
    }
    return samples;
}

}  // namespace velomir::PocketTtsSynthesizer
