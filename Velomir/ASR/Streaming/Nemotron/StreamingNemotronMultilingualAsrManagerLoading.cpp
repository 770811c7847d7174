// Loading a multilingual model folder: the configuration, the mel front ends, the encoder and
// whichever decoder models the folder holds (each with its compute units), the tokenizer, then
// what every chunk reuses (output backings, step buffers), a fresh stream and the warm-up.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace velomir {
namespace fs = std::filesystem;
namespace {

// Turns a model folder into a recognizer ready to stream. The public loadModels takes the mutex
// and hands over to loadModelsLocked, which fills the members in order of need: the validated
// configuration sizes the mel extractors, the models come next, and the tokenizer precedes the
// vocabulary bias built from it. Stream state, output backings and step buffers follow once the
// set of models is settled, and the warm-up runs last. The encoder and metadata.json are required,
// while each decoder model is probed by name and may be absent. Environment variables can move
// some of the models to other compute units.
std::optional<std::string_view> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    // The view points into the process environment, so it holds only until that variable is
    // changed.
    return std::string_view(value);
}

// The outputs a step returns as the next state: never written into a shared backing.
constexpr std::array<std::string_view, 6> kStateOutputs{"h_out",           "c_out",         "cache_channel_out",
                                                        "cache_time_out", "cache_len_out", "mel_cache_out"};

}  // namespace

const std::string_view StreamingNemotronMultilingualAsrManager::batchedJointWithoutBareModels =
    "Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing \u2014 K=4 needs both. "
    "Either add them or remove the smart-spec asset.";

// Accepts either form of the model and throws with both names when the folder holds neither. A
// model that may be absent therefore has to be checked for first, as loadOptionalModel does.
LocatedModel StreamingNemotronMultilingualAsrManager::compileModelIfNeeded(const fs::path& folder,
                                                                            std::string_view compiledName,
                                                                            std::string_view packageName) const {
    const auto located = locateCompiledModel(folder, compiledName, packageName, PackageCompilation::cacheBeside, &logger_);
    if (!located)
        throw ASRError::processingFailed("Could not find " + std::string(compiledName) + " or " +
                                         std::string(packageName) + " in " + folder.string());
    return *located;
}

// Picks the compute units for one model: an unset variable keeps base, and a value outside the
// table is reported and also keeps base. Matching is done on the upper-cased text, so "cpu_only"
// selects the CPU just as "CPU" does.
coreml::MLModelConfiguration StreamingNemotronMultilingualAsrManager::computeUnitsOverride(
    std::string_view envKey, const coreml::MLModelConfiguration& base, const AppLogger& logger) {
    const auto value = environmentValue(envKey);
    if (!value) return base;
    const auto upper = unicode::uppercased(*value);
    static constexpr std::array<std::pair<std::string_view, coreml::MLComputeUnits>, 5> kValues{{
        {"CPU", coreml::MLComputeUnits::cpuOnly},
        {"CPU_ONLY", coreml::MLComputeUnits::cpuOnly},
        {"CPU_AND_GPU", coreml::MLComputeUnits::cpuAndGPU},
        {"ALL", coreml::MLComputeUnits::all},
        {"CPU_AND_NE", coreml::MLComputeUnits::cpuAndNeuralEngine},
    }};
    for (const auto& [name, units] : kValues) {
        if (upper != name) continue;
        // Starts from a default configuration and sets the units alone; no other setting of base
        // is carried over.
        coreml::MLModelConfiguration configuration;
        configuration.computeUnits = units;
        logger.info(std::string(envKey) + "=" + upper + " \u2192 MLComputeUnits." + std::to_string(coreml::rawValue(units)));
        return configuration;
    }
    logger.warning("Unknown value for " + std::string(envKey) + ": " + upper + "; ignoring");
    return base;
}

// Tells a deliberate "no" from everything else, which is what a default-on feature needs: an unset
// variable is not false, "No" is lower-cased and is false, and "off" is not in the list and so
// does not count.
bool StreamingNemotronMultilingualAsrManager::isExplicitlyFalse(std::optional<std::string_view> value) {
    if (!value) return false;
    const auto lower = unicode::lowercased(*value);
    return lower == "0" || lower == "false" || lower == "no";
}

// Prepares one array per output for the model to write into, so that steps need not allocate their
// results. Predictions made with these options share the arrays, so a result has to be read before
// the next call overwrites it.
std::optional<coreml::MLPredictionOptions> StreamingNemotronMultilingualAsrManager::makeOutputBackingOptions(
    const coreml::MLModel* model) {
    if (!model) return std::nullopt;
    coreml::MLPredictionOptions options;
    for (const auto& [name, feature] : model->modelDescription().outputDescriptionsByName) {
        // A step's h_out and c_out are fed back as the next h_in and c_in. With a shared backing
        // the model would write its new state over the one it is reading.
        if (std::find(kStateOutputs.begin(), kStateOutputs.end(), name) != kStateOutputs.end()) continue;
        if (!feature.multiArrayConstraint) continue;
        const auto& shape = feature.multiArrayConstraint->shape;
        // A dimension below 1 gives no size to allocate: {1, 0, 640} is skipped, while {1, 1, 640}
        // gets an array.
        if (std::any_of(shape.begin(), shape.end(), [](std::int64_t dimension) { return dimension < 1; })) continue;
        try {
            options.outputBackings[name] = coreml::MLMultiArray::make(shape, feature.multiArrayConstraint->dataType);
        } catch (const std::exception&) {
            // An output whose array cannot be made gets none: the model makes its own.
        }
    }
    // With nothing to share, callers get no options at all; runFusedStepLocked then predicts with
    // default ones.
    if (options.outputBackings.empty()) return std::nullopt;
    return options;
}

void StreamingNemotronMultilingualAsrManager::loadModels(const fs::path& from) {
    Lock lock(mutex_);
    loadModelsLocked(from);
}

// Returns null only when the folder has neither form of the model. Errors from locating or loading
// a model that is there are not caught, so they end the whole load instead of passing for an
// absent asset. Without an envKey the model runs with mlConfiguration_ as it stands.
StreamingNemotronMultilingualAsrManager::ModelRef StreamingNemotronMultilingualAsrManager::loadOptionalModel(
    const fs::path& folder, std::string_view stem, std::optional<std::string_view> envKey) {
    const std::string compiled = std::string(stem) + ".mlmodelc", package = std::string(stem) + ".mlpackage";
    if (!hasCompiledModelOrPackage(folder, compiled, package)) return nullptr;
    const auto location = compileModelIfNeeded(folder, compiled, package);
    const auto configuration = envKey ? computeUnitsOverride(*envKey, mlConfiguration_, logger_) : mlConfiguration_;
    auto model = loadLocatedModel(location, configuration);
    // Dropping the old entry first keeps one configuration per stem when a folder is loaded again.
    std::erase_if(modelConfigurations_, [&](const auto& entry) { return entry.first == stem; });
    modelConfigurations_.emplace_back(std::string(stem), configuration);
    return model;
}

// Expects mutex_ to be held by the caller.
void StreamingNemotronMultilingualAsrManager::loadModelsLocked(const fs::path& from) {
    logger_.info("Loading Nemotron multilingual CoreML models from " + from.string() + "...");
    // Kept for later as well: loadDecoderJointForVocabulary looks in this folder when terms need a
    // model that was not loaded here.
    modelDirectory_ = from;

    const auto metadata = from / "metadata.json";
    std::error_code error;
    // With the error_code overload a file system error ends in the message below and not in a
    // filesystem_error.
    if (!fs::exists(metadata, error))
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() +
                                         ". The multilingual variant requires it for prompt_dictionary and "
                                         "lang_tag_token_ids.");
    // Read and validated in a local first, so a bad file throws before config_ is replaced. The
    // narrowing of both ids below relies on that validation.
    auto config = NemotronMultilingualStreamingConfig::load(metadata);
    config.validate();
    config_ = std::move(config);
    // Until a token is emitted, the blank id is what the steps feed as the previous token.
    lastToken_ = std::int32_t(config_.blankIdx);
    currentPromptId_ = std::int32_t(config_.defaultPromptId);
    logger_.info("Loaded multilingual config: " + config_.describe() +
                 ", default=" + std::to_string(config_.defaultPromptId));

    // Two extractors of their own: the next chunk's features are computed while this one's run.
    melExtractor_.emplace(int(config_.melFeatures));
    prefetchMelExtractor_.emplace(int(config_.melFeatures));

    const auto encoderLocation = compileModelIfNeeded(from, "encoder.mlmodelc", "encoder.mlpackage");
    const auto encoderConfiguration = computeUnitsOverride("VELOMIR_ENCODER_CU", mlConfiguration_, logger_);
    encoder_ = loadLocatedModel(encoderLocation, encoderConfiguration);
    std::erase_if(modelConfigurations_, [](const auto& entry) { return entry.first == "encoder"; });
    modelConfigurations_.emplace_back("encoder", encoderConfiguration);
    // The state is made from the encoder itself, so this has to follow its loading.
    if (makesEncoderState()) {
        encoderState_ = encoder_->makeState();
        logger_.info("Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path");
    }

    // The bare pair is loaded whatever fused models exist: it is the last fallback in
    // runStepLocked, and the batched joint cannot do without it.
    if (auto model = loadOptionalModel(from, "decoder", "VELOMIR_DECODER_CU")) decoder_ = std::move(model);
    if (auto model = loadOptionalModel(from, "joint", "VELOMIR_JOINT_CU")) joint_ = std::move(model);
    if (auto model = loadOptionalModel(from, "decoder_joint_argmax", "VELOMIR_DECODERJOINT_CU")) {
        decoderJointArgmax_ = std::move(model);
        logger_.info("Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path");
    }
    // The fused models are probed in order and a hit skips the rest. A folder with both
    // decoder_joint_argmax and decoder_joint loads only the first here; the second may still be
    // loaded by configureVocabularyBias when terms need logits.
    if (!decoderJointArgmax_) {
        if (auto model = loadOptionalModel(from, "decoder_joint_noencproj", std::nullopt)) {
            decoderJointNoEncProj_ = std::move(model);
            logger_.info("Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path");
        }
    }
    if (!decoderJointArgmax_ && !decoderJointNoEncProj_) {
        if (auto model = loadOptionalModel(from, "decoder_joint", std::nullopt)) {
            decoderJoint_ = std::move(model);
            logger_.info("Loaded decoder_joint \u2014 using merged inner-loop path");
        }
    }
    if (auto model = loadOptionalModel(from, "joint_noencproj_batched", "VELOMIR_JOINT_BATCHED_CU")) {
        jointNoEncProjBatched_ = std::move(model);
        logger_.info("Loaded joint_noencproj_batched \u2014 smart speculative-blank path available");
    }
    // The speculative path's drain steps the bare decoder and joint: a batched joint without
    // them would fail at the first hit frame.
    if (jointNoEncProjBatched_ && (!decoder_ || !joint_))
        throw ASRError::processingFailed(std::string(batchedJointWithoutBareModels));

    // The window width is the second dimension of the encoder_proj input: a shape of {1, 4, 640}
    // gives K = 4. When the shape tells nothing, K keeps its current value.
    if (const auto width = batchedJointWidth(jointNoEncProjBatched_.get())) {
        jointNoEncProjBatchedK_ = *width;
        logger_.info("Smart-spec K = " + std::to_string(jointNoEncProjBatchedK_) +
                     " (from joint_noencproj_batched encoder_proj input shape)");
    }
    // Comes after the width is read, because the message reports K.
    logSmartSpeculativeStatus();

    tokenizer_ = std::make_shared<const NemotronMultilingualTokenizer>(from / "tokenizer.json", config_.langTagTokenIds);
    // Terms set before any load could not be turned into a bias without a tokenizer; this is where
    // they take effect.
    configureVocabularyBias();

    resetStatesLocked();

    // Has to follow the vocabulary bias, which may have added decoder_joint: its output backings
    // are made here with the others.
    prepareStepBuffers();

    // The warm-up runs real predictions, so models, state and buffers must all be in place. The
    // overload taking a shared set does not call it.
    warmUp();
    logger_.info("Nemotron multilingual models loaded successfully (" + std::to_string(config_.chunkMs) +
                 "ms chunks).");
}

// Only reports the outcome and changes nothing.
void StreamingNemotronMultilingualAsrManager::logSmartSpeculativeStatus() const {
    constexpr std::string_view variable = "VELOMIR_ENABLE_SMART_SPECULATIVE";
    const std::optional<std::string_view> value = smartSpeculativeSetting_;
    if (isExplicitlyFalse(value)) {
        logger_.info("Smart-spec: explicitly disabled via " + std::string(variable) + "=" + std::string(*value));
        return;
    }
    if (!jointNoEncProjBatched_) {
        const std::string line = "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop";
        // Someone who set the variable expected the feature, so missing assets are a warning for
        // them and plain information for the rest.
        if (value)
            logger_.warning(line);
        else
            logger_.info(line);
        return;
    }
    logger_.info("Smart-spec: enabled (default-on; assets present; K=" + std::to_string(jointNoEncProjBatchedK_) + ")");
}

// Both loaders call this once their models are assigned. A model that is not loaded simply gets no
// options.
void StreamingNemotronMultilingualAsrManager::prepareStepBuffers() {
    encoderPredictionOptions_ = makeOutputBackingOptions(encoder_.get());
    decoderPredictionOptions_ = makeOutputBackingOptions(decoder_.get());
    jointPredictionOptions_ = makeOutputBackingOptions(joint_.get());
    decoderJointPredictionOptions_ = makeOutputBackingOptions(decoderJoint_.get());
    decoderJointArgmaxPredictionOptions_ = makeOutputBackingOptions(decoderJointArgmax_.get());
    decoderJointNoEncProjPredictionOptions_ = makeOutputBackingOptions(decoderJointNoEncProj_.get());
    jointNoEncProjBatchedPredictionOptions_ = makeOutputBackingOptions(jointNoEncProjBatched_.get());
    makeStepBuffers();
}

void StreamingNemotronMultilingualAsrManager::makeStepBuffers() {
    using coreml::MLMultiArray;
    using coreml::MLMultiArrayDataType;
    // A buffer that cannot be made is left to the chunk decoder, which then makes its own arrays.
    try {
        // Holds one encoder frame; runStepLoopLocked refills it for each frame of a chunk.
        encoderStepBuf_ = MLMultiArray::make({1, config_.encoderDim, 1}, MLMultiArrayDataType::float32);
    } catch (const std::exception&) {
        // An array from an earlier load may have another encoderDim. Clearing it makes the step
        // loop build its own frame instead of filling one of the wrong size.
        encoderStepBuf_.reset();
    }
    try {
        // Here the features are the last dimension, unlike in the encoder frame above.
        encoderProjStepBuf_ = MLMultiArray::make({1, 1, 640}, MLMultiArrayDataType::float32);
    } catch (const std::exception&) {
        encoderProjStepBuf_.reset();
    }
    try {
        // The shape depends on no configuration, so if this fails an array from an earlier load
        // still fits and is kept. The same goes for the length below.
        tokenInputBuf_ = MLMultiArray::make({1, 1}, MLMultiArrayDataType::int32);
    } catch (const std::exception&) {
    }
    try {
        // The length is 1 for every step, so tokenInputsLocked passes this array on without
        // rewriting it.
        tokenLenBuf_ = int32Scalar(1);
    } catch (const std::exception&) {
    }
}

}  // namespace velomir
