/*
 * Runs a recurrent speech model over audio one fixed-size chunk at a time. Each call normalizes
 * the chunk, puts the tail of the previous one in front of it, predicts, and returns the
 * probability with the state the next call needs. File and buffer input is resampled and then goes
 * through the same chunk loop. A mutex guards the model pointer and the pooled input arrays, while
 * recurrent state travels through arguments and results, so separate streams can share one
 * manager.
 */
#include "Velomir/VAD/VadManager.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/DataFolder.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/MLMultiArrayFill.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <chrono>
#include <string>

namespace velomir {
namespace {

using coreml::MLMultiArrayDataType;
using Clock = std::chrono::steady_clock;


std::string elapsedText(Clock::time_point start) {
    return foundation::fixedDecimal(foundation::secondsSince(start), 2);
}

// Exactly one chunk: cut to its first 4096 samples, or padded with copies of its last sample
// (zeros when it is empty).
std::vector<float> normalizedChunk(std::span<const float> chunk) {
    const auto size = static_cast<std::size_t>(VadConstants::chunkSize);
    std::vector<float> normalized(chunk.begin(), chunk.begin() + std::min(chunk.size(), size));
    // Changes the length only when the chunk was short: 1000 samples gain 3096 copies of the last
    // one, while 5000 were already cut to 4096 above.
    normalized.resize(size, chunk.empty() ? 0.0f : chunk.back());
    return normalized;
}

// Turns findOutput's null into an exception, so runModel can dereference what it gets. The log
// line and the error text are separate because they are worded differently.
std::shared_ptr<coreml::MLMultiArray> requiredOutput(const coreml::MLFeatureProvider& result,
                                                     const std::string& name, const AppLogger& logger,
                                                     const std::string& logLine,
                                                     const std::string& errorText) {
    const std::string names[] = {name};
    auto output = findOutput(result, names);
    if (!output) {
        logger.error(logLine);
        throw VadError::modelProcessingFailed(errorText);
    }
    return output;
}

}  // namespace

std::shared_ptr<coreml::MLMultiArray> findOutput(const coreml::MLFeatureProvider& result,
                                                 std::span<const std::string> names) {
    // Exact names are tried for all candidates before any loose match, so a search for
    // "hidden_state" prefers that output over "new_hidden_state", which also contains the text.
    for (const auto& name : names) {
        auto value = result.featureValue(name);
        if (value && value->multiArrayValue()) return value->multiArrayValue();
    }
    for (const auto& name : names) {
        const std::string wanted = unicode::lowercased(name);
        for (const auto& featureName : result.featureNames()) {
            if (unicode::lowercased(featureName).find(wanted) == std::string::npos) continue;
            auto value = result.featureValue(featureName);
            if (value && value->multiArrayValue()) return value->multiArrayValue();
            break;  // the first name that matches decides this candidate
        }
    }
    return nullptr;
}

// The pointer is stored unchecked; with null, isAvailable returns false and processChunk throws
// notInitialized.
VadManager::VadManager(VadConfig config, std::shared_ptr<coreml::MLModel> vadModel)
    : config_(config), vadModel_(std::move(vadModel)) {
    logger_.info("VAD initialized with provided model");
}

VadManager::VadManager(VadConfig config, std::optional<std::filesystem::path> modelDirectory,
                       DownloadProgressHandler progressHandler, ModelSetLoader loader)
    : config_(config) {
    const auto start = Clock::now();
    // A throw here leaves the constructor, so no manager without a model comes out of this path.
    loadModel(std::move(modelDirectory), std::move(progressHandler), loader);
    logger_.info("VAD system initialized in " + elapsedText(start) + "s");
}

std::filesystem::path VadManager::defaultModelsDirectory() {
    return velomirDataFolder();
}

bool VadManager::isAvailable() const { return model() != nullptr; }

// Returns a copy of the shared pointer, so the model stays alive for the caller even if loadModel
// replaces it. The mutex is not recursive, so code already holding it must use vadModel_ directly.
std::shared_ptr<coreml::MLModel> VadManager::model() const {
    std::lock_guard lock(mutex_);
    return vadModel_;
}

void VadManager::loadModel(std::optional<std::filesystem::path> baseDirectory,
                           DownloadProgressHandler progressHandler, const ModelSetLoader& loader) {
    const auto modelsDirectory = (baseDirectory ? *baseDirectory : defaultModelsDirectory()) / "Models";
    const std::string file(ModelNames::VAD::modelFile);
    logSystemInfoOnce(logger_);
    // The loader runs unlocked: it downloads, and it is not our code.
    ModelHub::LoadRequest request;
    request.repo = Repo::vad;
    request.directory = modelsDirectory;
    request.progressHandler = std::move(progressHandler);
    const ModelHub::LoadedModels models = loader(request, {file}, config_.computeUnits);
    // A missing entry and a null one both count as failure. The throw comes before the assignment,
    // so a model loaded earlier stays in use.
    auto found = models.find(file);
    if (found == models.end() || !found->second) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError::modelLoadingFailed();
    }
    {
        // Held just for the swap, which waits for a running processChunk to finish.
        std::lock_guard lock(mutex_);
        vadModel_ = found->second;
    }
    logger_.info("VAD model loaded successfully");
}

VadResult VadManager::processChunk(std::span<const float> chunk,
                                   const std::optional<VadState>& inputState) {
    // Held for the whole call, because runModel writes into pooled arrays that a second call would
    // overwrite before the prediction has read them.
    std::lock_guard lock(mutex_);
    if (!vadModel_) throw VadError::notInitialized();
    const auto start = Clock::now();
    const VadState& state = inputState ? *inputState : VadState::initial();
    const std::vector<float> samples = normalizedChunk(chunk);

    ModelOutput output;
    try {
        // Model errors and missing outputs alike leave as modelProcessingFailed. The input state
        // is const, so the caller can retry from the same one.
        output = runModel(samples, state, *vadModel_);
    } catch (const std::exception& error) {
        logger_.error(std::string("Model processing failed: ") + error.what());
        throw VadError::modelProcessingFailed(error.what());
    }
    VadResult result;
    result.probability = output.probability;
    // A probability equal to the threshold counts as speech.
    result.isVoiceActive = output.probability >= config_.defaultThreshold;
    result.outputState.hiddenState = std::move(output.hiddenState);
    result.outputState.cellState = std::move(output.cellState);
    // Takes the context from the normalized chunk, elements 4032 to 4095. After a 1000-sample
    // chunk these are all copies of its last sample.
    result.outputState.context.assign(samples.end() - VadConstants::contextSize, samples.end());
    result.processingTime = foundation::secondsSince(start);
    return result;
}

// The caller must hold mutex_, since the pooled arrays are reused by name from call to call.
VadManager::ModelOutput VadManager::runModel(std::span<const float> chunk, const VadState& state,
                                             const coreml::MLModel& model) {
    const auto f32 = MLMultiArrayDataType::float32;
    auto audio = memoryOptimizer_.getPooledBuffer("vad_audio_input",
                                                  {1, VadConstants::modelInputLength}, f32);
    auto hidden =
        memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, VadConstants::stateWidth}, f32);
    auto cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, VadConstants::stateWidth}, f32);

    // Caps the context at 64 so it cannot run into the chunk behind it. A shorter context sits at
    // the front: with 10 samples, elements 10 to 63 stay zero.
    const auto contextCount = std::min<std::size_t>(
        {state.context.size(), audio->count(), static_cast<std::size_t>(VadConstants::contextSize)});
    // Clearing comes before copying, because a pooled array can still hold the previous call's
    // values wherever the new data does not reach.
    fill(*audio, 0);
    memoryOptimizer_.copyFloats(std::span(state.context).first(contextCount), *audio, 0, false);
    memoryOptimizer_.copyFloats(chunk, *audio, VadConstants::contextSize, false);
    fill(*hidden, 0);
    memoryOptimizer_.copyFloats(state.hiddenState, *hidden, 0, false);
    fill(*cell, 0);
    memoryOptimizer_.copyFloats(state.cellState, *cell, 0, false);

    const coreml::MLDictionaryFeatureProvider input({
        {"audio_input", coreml::MLFeatureValue(audio)},
        {"hidden_state", coreml::MLFeatureValue(hidden)},
        {"cell_state", coreml::MLFeatureValue(cell)},
    });
    const auto result = model.prediction(input);

    auto probability =
        requiredOutput(*result, "vad_output", logger_, "No vad output found", "No VAD output");
    auto newHidden = requiredOutput(*result, "new_hidden_state", logger_,
                                    "No new hidden state output found", "No new hidden state output");
    auto newCell = requiredOutput(*result, "new_cell_state", logger_,
                                  "No new cell state output found", "No new cell state output");
    const auto width = static_cast<std::size_t>(VadConstants::stateWidth);
    // Copies the values out into vectors, so the returned state does not depend on the model's
    // output arrays.
    return {leadingFloats(*probability, 1).front(), leadingFloats(*newHidden, width),
            leadingFloats(*newCell, width)};
}

std::vector<VadResult> VadManager::processFile(const std::filesystem::path& url) {
    return processChunks(audioConverter_.resampleAudioFile(url));
}

std::vector<VadResult> VadManager::processBuffer(const avfoundation::AVAudioPCMBuffer& buffer) {
    return processChunks(audioConverter_.resampleBuffer(buffer));
}

// Chunks must run in order, each from the state its predecessor returned. The lock is taken per
// chunk, so other callers can run in between without disturbing this stream, whose state is local.
// If one chunk throws, the results gathered so far are lost.
std::vector<VadResult> VadManager::processChunks(std::span<const float> samples) {
    std::vector<VadResult> results;
    std::optional<VadState> state;
    const auto size = static_cast<std::size_t>(VadConstants::chunkSize);
    // For 10000 samples the offsets are 0, 4096 and 8192; the last piece has 1808 samples and is
    // padded by processChunk.
    for (std::size_t offset = 0; offset < samples.size(); offset += size) {
        results.push_back(processChunk(samples.subspan(offset, std::min(size, samples.size() - offset)),
                                       state));
        // Copied rather than moved, so each returned result keeps its own state.
        state = results.back().outputState;
    }
    return results;
}

}  // namespace velomir
