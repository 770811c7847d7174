// Turning a version's cached folder into a loaded model set.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointImport.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {
namespace fs = std::filesystem;
namespace {

using coreml::MLComputeUnits;
using coreml::MLModel;

const std::string kPreprocessor(ModelNames::ASR::preprocessorFile);
const std::string kCtcHead(ModelNames::ASR::ctcHeadFile);

std::shared_ptr<MLModel> found(const std::map<std::string, std::shared_ptr<MLModel>>& models,
                               const std::string& name) {
    auto entry = models.find(name);
    return entry == models.end() ? nullptr : entry->second;
}

bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The optional CTC head of the 110M model: the local copy, else the CTC repository's.
std::shared_ptr<MLModel> loadCtcHead(const fs::path& directory, const fs::path& root,
                                     MLComputeUnits units, const DownloadProgressHandler& progress) {
    const fs::path local = AsrModels::repositoryFolder(directory, AsrModelVersion::tdtCtc110m) / kCtcHead;
    if (somethingAt(local)) {
        try {
            coreml::MLModelConfiguration configuration;
            configuration.computeUnits = units;
            auto head = MLModel::load(local, configuration);
            AsrModels::logger().info("[Beta] Loaded CTC head model from local directory");
            return head;
        } catch (const std::exception&) {
            AsrModels::logger().warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        auto models = AsrModels::loadWithRecovery(Repo::parakeetCtc110m, {kCtcHead}, root, units,
                                                  std::nullopt, progress);
        auto head = found(models, kCtcHead);
        if (head) AsrModels::logger().info("[Beta] Loaded CTC head model from HF repo");
        return head;
    } catch (const std::exception& error) {
        AsrModels::logger().warning(std::string("CTC head model not available: ") + error.what());
        return nullptr;
    }
}

// The hub's load of a version's files; v3 asked of the public hub is made from the maker's
// checkpoint when files are missing (or are fetched again after a load that failed).
ModelHub::LoadRequest hubLoadRequest(Repo repo, const fs::path& root, const std::optional<std::string>& variant,
                                     const DownloadProgressHandler& progressHandler) {
    ModelHub::LoadRequest request{repo, root, variant, DownloadConfig::defaults(), progressHandler};
    const auto precision = variant ? fromRawValue<ParakeetEncoderPrecision>(*variant) : std::nullopt;
    if (repo == Repo::parakeetV3 && precision && parakeetSetMadeFromCheckpoint(*precision))
        request.fetch = [precision = *precision](const ModelHub::LoadRequest& request) {
            importParakeetCheckpoint(request.directory / folderName(request.repo), precision, request.progressHandler);
        };
    return request;
}

}  // namespace

std::map<std::string, std::shared_ptr<MLModel>> AsrModels::loadWithRecovery(
    Repo repo, const std::vector<std::string>& modelNames, const fs::path& root,
    MLComputeUnits computeUnits, const std::optional<std::string>& variant,
    const DownloadProgressHandler& progressHandler) {
    return ModelHub::loadModelsWithRecovery(hubLoadRequest(repo, root, variant, progressHandler), modelNames,
                                            computeUnits);
}

AsrModels AsrModels::load(const fs::path& directory,
                          std::optional<coreml::MLModelConfiguration> configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision precision,
                          std::optional<MLComputeUnits> encoderComputeUnits,
                          const DownloadProgressHandler& progressHandler) {
    checkPlatformSupport(version);
    logger().info("Loading ASR models from: " + directory.string());
    const coreml::MLModelConfiguration config = configuration.value_or(fallbackConfiguration());
    const fs::path root = directory.parent_path();
    const FileNames names = fileNames(version, precision);
    const auto repository = repo(version);
    const auto repositoryVariant = variant(version, precision);
    auto loadOne = [&](const std::string& file, MLComputeUnits units) {
        return found(loadWithRecovery(repository, {file}, root, units, repositoryVariant,
                                      progressHandler),
                     file);
    };

    std::vector<ModelSpec> firstGroup;
    if (hasFusedEncoder(version)) {
        firstGroup = {{kPreprocessor, config.computeUnits}};
    } else {
        firstGroup = {{kPreprocessor, MLComputeUnits::cpuOnly},
                      {names.encoder, encoderComputeUnits.value_or(config.computeUnits)}};
    }
    std::map<std::string, std::shared_ptr<MLModel>> kept;
    for (const auto& layout : firstGroup) {
        if (auto model = loadOne(layout.fileName, layout.computeUnits)) {
            kept[layout.fileName] = model;
            logger().info("Loaded " + layout.fileName + " with compute units: " +
                          coreml::computeUnitsName(layout.computeUnits));
        }
    }
    AsrModels models;
    models.version = version;
    models.configuration = config;
    models.preprocessor = found(kept, kPreprocessor);
    if (!models.preprocessor) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    if (!hasFusedEncoder(version)) {
        models.encoder = found(kept, names.encoder);
        if (!models.encoder)
            throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
    }
    models.decoder = loadOne(names.decoder, config.computeUnits);
    if (!models.decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");
    models.joint = loadOne(names.joint, config.computeUnits);
    if (!models.joint)
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + names.joint +
            (isV3Family(version)
                 ? " (required for v3; delete the models directory to force a fresh download)"
                 : ""));
    logger().info("Loaded " + names.joint);
    if (version == AsrModelVersion::tdtCtc110m)
        models.ctcHead = loadCtcHead(directory, root, config.computeUnits, progressHandler);
    // A damaged vocabulary is fetched again as a damaged bundle is.
    models.vocabulary = ModelHub::loadWithRecovery(hubLoadRequest(repository, root, repositoryVariant, progressHandler),
                                                   {names.vocabulary}, [&] {
        auto vocabulary = loadVocabulary(repositoryFolder(directory, version) / names.vocabulary);
        requireCompleteVocabulary(vocabulary, version, "Vocabulary must contain every token before the blank ID");
        return vocabulary;
    });
    logger().info("Successfully loaded all ASR models with optimized compute units");
    return models;
}

AsrModels AsrModels::loadFromCache(std::optional<coreml::MLModelConfiguration> configuration,
                                   AsrModelVersion version,
                                   std::optional<MLComputeUnits> encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler) {
    return load(defaultCacheDirectory(version), std::move(configuration), version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::loadV3(std::optional<fs::path> directory,
                            std::optional<coreml::MLModelConfiguration> configuration,
                            std::optional<MLComputeUnits> encoderComputeUnits,
                            const DownloadProgressHandler& progressHandler) {
    return load(directory ? *directory : defaultCacheDirectory(AsrModelVersion::v3),
                std::move(configuration), AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                encoderComputeUnits, progressHandler);
}

std::shared_ptr<MLModel> AsrModels::loadModel(const std::string& fileName, MLComputeUnits computeUnits,
                                              const fs::path& directory,
                                              const coreml::MLModelConfiguration& configuration) {
    const fs::path path = directory / fileName;
    if (!somethingAt(path)) throw AsrModelsError::modelNotFound(fileName, path);
    coreml::MLModelConfiguration config;
    config.computeUnits = computeUnits;
    config.allowLowPrecisionAccumulationOnGPU = configuration.allowLowPrecisionAccumulationOnGPU;
    return MLModel::load(path, config);
}

AsrModels AsrModels::loadLocal(const fs::path& directory,
                               std::optional<coreml::MLModelConfiguration> configuration,
                               AsrModelVersion version, ParakeetEncoderPrecision precision,
                               std::optional<MLComputeUnits> encoderComputeUnits) {
    checkPlatformSupport(version);
    const coreml::MLModelConfiguration config = configuration.value_or(fallbackConfiguration());
    const FileNames names = fileNames(version, precision);
    AsrModels models;
    models.version = version;
    models.configuration = config;
    models.vocabulary = loadVocabulary(directory / names.vocabulary);
    requireCompleteVocabulary(models.vocabulary, version, "Local vocabulary must contain every token before the blank ID");
    if (!hasFusedEncoder(version))
        models.encoder = loadModel(names.encoder, encoderComputeUnits.value_or(config.computeUnits),
                                   directory, config);
    if (somethingAt(directory / kCtcHead))
        models.ctcHead = loadModel(kCtcHead, config.computeUnits, directory, config);
    models.preprocessor = loadModel(
        kPreprocessor, hasFusedEncoder(version) ? config.computeUnits : MLComputeUnits::cpuOnly,
        directory, config);
    models.decoder = loadModel(names.decoder, config.computeUnits, directory, config);
    models.joint = loadModel(names.joint, config.computeUnits, directory, config);
    return models;
}

}  // namespace velomir
