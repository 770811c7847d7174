// Preloading a shared multilingual model set: the configuration, the encoder, whichever decoder
// models the folder holds, the decode-path checks, then the tokenizer.
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {
namespace fs = std::filesystem;
namespace {

// The model `stem` of `folder` when present, logged with the file it came from; null otherwise.
SharedNemotronMultilingualModels::ModelRef loadOptional(const fs::path& folder, std::string_view stem,
                                                        const coreml::MLModelConfiguration& configuration,
                                                        const AppLogger& logger) {
    // A missing model is an empty result here and never an exception, because preload can judge
    // whether the set is complete only after it has probed several names. A model that is found
    // but fails to load still throws out of this function.
    const std::string compiled = std::string(stem) + ".mlmodelc", package = std::string(stem) + ".mlpackage";
    const auto located = locateCompiledModel(folder, compiled, package, PackageCompilation::compileEachTime);
    if (!located) return nullptr;
    auto model = loadLocatedModel(*located, configuration);
    logger.info(located->compiledFromPackage ? "Compiled + loaded shared " + package : "Loaded shared " + compiled);
    return model;
}

}  // namespace

// The strict counterpart of loadOptional: the same lookup, but a model found under neither name
// throws, with both names and the folder in the message. It logs nothing itself, so a preload has
// no "Loaded shared" line for the encoder.
SharedNemotronMultilingualModels::ModelRef SharedNemotronMultilingualModels::loadOrCompileModel(
    const fs::path& folder, std::string_view compiledName, std::string_view packageName,
    const coreml::MLModelConfiguration& configuration) {
    const auto located = locateCompiledModel(folder, compiledName, packageName, PackageCompilation::compileEachTime);
    if (!located)
        throw ASRError::processingFailed("Neither " + std::string(compiledName) + " nor " + std::string(packageName) +
                                         " found in " + folder.string());
    return loadLocatedModel(*located, configuration);
}

// Everything is gathered in locals and the set is built only in the return statement, so a throw
// from any step hands the caller no half-filled set.
SharedNemotronMultilingualModels SharedNemotronMultilingualModels::preload(
    const fs::path& from, std::optional<coreml::MLModelConfiguration> configuration, bool statefulModelsSupported) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const auto mlConfiguration =
        configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine));
    logger.info("Preloading shared Nemotron multilingual models from " + from.string() + "...");

    const auto metadata = from / "metadata.json";
    // With the error_code overload a failed lookup counts as "not found", so the caller gets the
    // ASRError below and not a filesystem exception.
    std::error_code error;
    if (!fs::exists(metadata, error))
        throw ASRError::processingFailed("metadata.json not found at " + metadata.string() + ".");
    auto config = NemotronMultilingualStreamingConfig::load(metadata);
    // Every recognizer sizes its caches and buffers from it.
    config.validate();
    logger.info("Loaded multilingual config: " + config.describe());

    auto encoder = loadOrCompileModel(from, "encoder.mlmodelc", "encoder.mlpackage", mlConfiguration);
    // The set records only that state is needed. No state is created here, since it belongs to one
    // stream while the encoder is shared by all of them.
    const bool encoderIsStateful =
        statefulModelsSupported && !encoder->modelDescription().stateDescriptionsByName.empty();
    if (encoderIsStateful)
        logger.info("Encoder has MLState \u2014 per-stream state will be allocated on consumer init");

    auto decoder = loadOptional(from, "decoder", mlConfiguration, logger);
    auto joint = loadOptional(from, "joint", mlConfiguration, logger);
    // The first fused model found; the names after it are not probed.
    ModelRef decoderJointArgmax = loadOptional(from, "decoder_joint_argmax", mlConfiguration, logger);
    ModelRef decoderJointNoEncProj, decoderJoint;
    // Each name is probed only while the earlier ones came back null, so at most one of the three
    // fused references is set. A folder holding all three yields decoderJointArgmax alone.
    if (!decoderJointArgmax) decoderJointNoEncProj = loadOptional(from, "decoder_joint_noencproj", mlConfiguration, logger);
    if (!decoderJointArgmax && !decoderJointNoEncProj)
        decoderJoint = loadOptional(from, "decoder_joint", mlConfiguration, logger);
    // The override is resolved whether or not a batched joint exists, so an unknown value is
    // logged by every preload that gets this far. It applies to the batched joint only.
    const auto batchedConfiguration =
        StreamingNemotronMultilingualAsrManager::computeUnitsOverride("VELOMIR_JOINT_BATCHED_CU", mlConfiguration, logger);
    auto jointNoEncProjBatched = loadOptional(from, "joint_noencproj_batched", batchedConfiguration, logger);

    const bool fused = decoderJointArgmax || decoderJointNoEncProj || decoderJoint;
    // One bare model alone is no decode path: a folder with just the decoder gives fused = false
    // and bothBare = false, and is refused.
    const bool bothBare = decoder && joint;
    if (!fused && !bothBare)
        throw ASRError::processingFailed("No decode path in " + from.string() +
                                         ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + "
                                         "joint.mlmodelc.");
    // A fused model does not stand in for the bare pair here. A folder with
    // decoder_joint_noencproj and joint_noencproj_batched passes the check above and is refused by
    // this one.
    if (jointNoEncProjBatched && !bothBare)
        throw ASRError::processingFailed(std::string(StreamingNemotronMultilingualAsrManager::batchedJointWithoutBareModels));
    // Its window is checked now, before any recognizer sizes one from it.
    StreamingNemotronMultilingualAsrManager::batchedJointWidth(jointNoEncProjBatched.get());
    // With both bare models null, bothBare is false, so the first check has already guaranteed
    // that a fused model is present.
    if (!jointNoEncProjBatched && !decoder && !joint)
        logger.info("Lean B1 ship: bare decoder/joint omitted; using fused decode path only.");

    // It reads config.langTagTokenIds, so it has to be built before config is moved into the
    // result.
    auto tokenizer = std::make_shared<const NemotronMultilingualTokenizer>(from / "tokenizer.json", config.langTagTokenIds);
    logger.info("Shared models preload complete \u2014 ready for N consumers");
    // Designated initializers must follow the declaration order of the members, so a new field has
    // to be inserted at its matching place.
    return SharedNemotronMultilingualModels{
        .encoder = std::move(encoder),
        .decoder = std::move(decoder),
        .joint = std::move(joint),
        .decoderJoint = std::move(decoderJoint),
        .decoderJointArgmax = std::move(decoderJointArgmax),
        .decoderJointNoEncProj = std::move(decoderJointNoEncProj),
        .jointNoEncProjBatched = std::move(jointNoEncProjBatched),
        .encoderIsStateful = encoderIsStateful,
        .config = std::move(config),
        .tokenizer = std::move(tokenizer),
        .mlConfiguration = mlConfiguration,
    };
}

}  // namespace velomir
