// Turning a version's cached folder into a loaded model set.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include <functional>

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {
namespace fs = std::filesystem;
namespace {

using coreml::MLComputeUnits;
using coreml::MLModel;

// Loads the bundles and the vocabulary of one version into an AsrModels, either through the hub's
// cache or straight from a local folder. Both hub-side routes share loadSet and differ in the
// SetFiles they pass: hubFiles recovers file by file, while madeFiles lets a failure rise so that
// load can have the whole set made again. loadLocal stands apart and never goes to the hub. A
// required file that cannot be had ends the load with an exception; the CTC head of the 110M
// model, fetched last, may come back null.
const std::string kPreprocessor(ModelNames::ASR::preprocessorFile);
const std::string kCtcHead(ModelNames::ASR::ctcHeadFile);

// An absent name gives null instead of an exception, so callers can raise an error that says which
// part of the set is missing.
std::shared_ptr<MLModel> found(const std::map<std::string, std::shared_ptr<MLModel>>& models,
                               const std::string& name) {
    auto entry = models.find(name);
    return entry == models.end() ? nullptr : entry->second;
}

// The error_code overload keeps a failed status from throwing; it counts as nothing there. A
// directory, a pipe or a link with a live target all count as something, so a true answer says
// nothing about the file's kind.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The optional CTC head of the 110M model: the local copy, else the CTC repository's.
std::shared_ptr<MLModel> loadCtcHead(const fs::path& directory, const fs::path& root,
                                     MLComputeUnits units, const DownloadProgressHandler& progress) {
    // The head is looked for inside the TDT set's own folder first, which spares a request when a
    // copy lies there.
    const fs::path local = AsrModels::repositoryFolder(directory, AsrModelVersion::tdtCtc110m) / kCtcHead;
    if (somethingAt(local)) {
        try {
            coreml::MLModelConfiguration configuration;
            configuration.computeUnits = units;
            auto head = MLModel::load(local, configuration);
            AsrModels::logger().info("[Beta] Loaded CTC head model from local directory");
            return head;
        } catch (const std::exception&) {
            // A local copy that fails to load is not the end: control falls through to the hub
            // below.
            AsrModels::logger().warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        // This asks a different repository from the rest of the set, under the same root and with
        // no variant.
        auto models = AsrModels::loadWithRecovery(Repo::parakeetCtc110m, {kCtcHead}, root, units,
                                                  std::nullopt, progress);
        auto head = found(models, kCtcHead);
        if (head) AsrModels::logger().info("[Beta] Loaded CTC head model from HF repo");
        return head;
    } catch (const std::exception& error) {
        // The failure ends here as a warning and a null head, because the transcription models of
        // the set are already loaded and usable without it.
        AsrModels::logger().warning(std::string("CTC head model not available: ") + error.what());
        return nullptr;
    }
}

// How the files of a set are loaded: a bundle by its name, the vocabulary by its read.
struct SetFiles {
    // May return null for a bundle that did not turn up; loadSet checks for that after the call.
    std::function<std::shared_ptr<MLModel>(const std::string& file, MLComputeUnits units)> bundle;
    // The read is handed over as a function, not as a result, so that an implementation can run it
    // a second time after fetching the file again.
    std::function<TokenVocabulary(const std::string& file, const std::function<TokenVocabulary()>& read)> vocabulary;
};

// The hub's repository: each file fetched when missing and loaded under the recovery policy.
SetFiles hubFiles(const ModelHub::LoadRequest& request) {
    // The request is captured by copy in both functions, so they do not depend on the caller's
    // object staying alive.
    return {[request](const std::string& file, MLComputeUnits units) {
                return found(ModelHub::loadModelsWithRecovery(request, {file}, units), file);
            },
            [request](const std::string& file, const std::function<TokenVocabulary()>& read) {
                return ModelHub::loadWithRecovery(request, {file}, read);  // a damaged one is fetched again
            }};
}

// A set made on this machine, its files all there: loaded as they are; the recovery is the
// whole set's (loadMadeSet).
SetFiles madeFiles(const ModelHub::LoadRequest& request) {
    return {[request](const std::string& file, MLComputeUnits units) {
                // Plain loadModels, without recovery per file: the exception has to reach
                // loadWithRecoveryEnsuring in load, which wraps the whole set.
                return found(ModelHub::loadModels(request, {file}, units), file);
            },
            [](const std::string&, const std::function<TokenVocabulary()>& read) { return read(); }};
}

}  // namespace

std::map<std::string, std::shared_ptr<MLModel>> AsrModels::loadWithRecovery(
    Repo repo, const std::vector<std::string>& modelNames, const fs::path& root,
    MLComputeUnits computeUnits, const std::optional<std::string>& variant,
    const DownloadProgressHandler& progressHandler) {
    // Binds the shared download defaults, so callers choose just the repository, names, units and
    // variant.
    return ModelHub::loadModelsWithRecovery({repo, root, variant, DownloadConfig::defaults(), progressHandler},
                                            modelNames, computeUnits);
}

namespace {

// The set of `version` in `directory`, its files loaded through `files`.
AsrModels loadSet(const fs::path& directory, const coreml::MLModelConfiguration& config, AsrModelVersion version,
                  ParakeetEncoderPrecision precision, std::optional<MLComputeUnits> encoderComputeUnits,
                  const SetFiles& files) {
    const AppLogger& logger = AsrModels::logger();
    const AsrModels::FileNames names = AsrModels::fileNames(version, precision);
    std::vector<AsrModels::ModelSpec> firstGroup;
    // With a fused encoder the group holds the preprocessor alone, and encoderComputeUnits has no
    // effect.
    if (hasFusedEncoder(version)) {
        firstGroup = {{kPreprocessor, config.computeUnits}};
    } else {
        // The caller's encoder units win over the configuration's. The preprocessor stays on the
        // CPU whatever the configuration says.
        firstGroup = {{kPreprocessor, MLComputeUnits::cpuOnly},
                      {names.encoder, encoderComputeUnits.value_or(config.computeUnits)}};
    }
    std::map<std::string, std::shared_ptr<MLModel>> kept;
    for (const auto& layout : firstGroup) {
        // A null is skipped here without an error; the checks after the loop turn it into a
        // message that names the missing part.
        if (auto model = files.bundle(layout.fileName, layout.computeUnits)) {
            kept[layout.fileName] = model;
            logger.info("Loaded " + layout.fileName + " with compute units: " +
                        coreml::computeUnitsName(layout.computeUnits));
        }
    }
    AsrModels models;
    models.version = version;
    models.configuration = config;
    models.preprocessor = found(kept, kPreprocessor);
    if (!models.preprocessor) throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    // This condition must match the one that filled firstGroup. Without it a fused version, which
    // never asked for an encoder, would be refused for lacking one.
    if (!hasFusedEncoder(version)) {
        models.encoder = found(kept, names.encoder);
        if (!models.encoder)
            throw AsrModelsError::loadingFailed("Failed to load encoder model (required for split frontend)");
    }
    // The decoder and the joint come after the frontend checks, so a set without a preprocessor or
    // encoder fails before these are fetched or loaded.
    models.decoder = files.bundle(names.decoder, config.computeUnits);
    if (!models.decoder) throw AsrModelsError::loadingFailed("Failed to load decoder model");
    models.joint = files.bundle(names.joint, config.computeUnits);
    if (!models.joint)
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + names.joint +
            (isV3Family(version)
                 ? " (required for v3; delete the models directory to force a fresh download)"
                 : ""));
    logger.info("Loaded " + names.joint);
    // The completeness check sits inside the read on purpose. A vocabulary that parses but is too
    // short then throws within the recovery, just as a damaged one does, and can be fetched again.
    // For v2, whose blank ID is 1024, a list of 1023 tokens is refused.
    models.vocabulary = files.vocabulary(names.vocabulary, [&] {
        auto vocabulary = AsrModels::loadVocabulary(AsrModels::repositoryFolder(directory, version) / names.vocabulary);
        AsrModels::requireCompleteVocabulary(vocabulary, version, "Vocabulary must contain every token before the blank ID");
        return vocabulary;
    });
    return models;
}

}  // namespace

// Both download and load branch on this answer, so they agree on whether a set is made or fetched.
// Versions other than v3 are never made here.
bool AsrModels::madeFromCheckpoint(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    return version == AsrModelVersion::v3 && ParakeetCheckpointSet::madeHere(precision);
}

AsrModels AsrModels::load(const fs::path& directory,
                          std::optional<coreml::MLModelConfiguration> configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision precision,
                          std::optional<MLComputeUnits> encoderComputeUnits,
                          const DownloadProgressHandler& progressHandler, const ParakeetCheckpointSource& checkpoint) {
    checkPlatformSupport(version);
    logger().info("Loading ASR models from: " + directory.string());
    // The fallback applies only when no configuration is given at all; a given one is used whole,
    // not merged with it.
    const coreml::MLModelConfiguration config = configuration.value_or(fallbackConfiguration());
    const fs::path root = directory.parent_path();
    const ModelHub::LoadRequest request{repo(version), root, variant(version, precision), DownloadConfig::defaults(),
                                        progressHandler};
    // Stays empty until loadSet returns. On the made route that may be the second attempt, whose
    // result is stored by the same callback.
    std::optional<AsrModels> models;
    if (madeFromCheckpoint(version, precision)) {
        // Made first when missing, and made anew once after a load that failed.
        ModelNames::NameSet names = requiredModels(version, precision);
        // The required models are bundles, so the vocabulary file is added to let the recovery
        // cover everything that loadSet reads.
        names.insert(fileNames(version, precision).vocabulary);
        const ParakeetCheckpointSet::Options making{precision, progressHandler, checkpoint};
        // The first callback makes what is missing and the second loads it. A damaged weight file
        // in the made decoder, for example, makes loadSet throw, after which the set is made from
        // the checkpoint again and loadSet runs once more.
        ModelHub::loadWithRecoveryEnsuring(
            request, names, [&] { ParakeetCheckpointSet::ensure(repositoryFolder(directory, version), making); },
            [&] { models = loadSet(directory, config, version, precision, encoderComputeUnits, madeFiles(request)); });
    } else {
        models = loadSet(directory, config, version, precision, encoderComputeUnits, hubFiles(request));
    }
    // The other versions leave ctcHead null and send no request for it.
    if (version == AsrModelVersion::tdtCtc110m)
        models->ctcHead = loadCtcHead(directory, root, config.computeUnits, progressHandler);
    logger().info("Successfully loaded all ASR models with optimized compute units");
    return std::move(*models);
}

AsrModels AsrModels::loadFromCache(std::optional<coreml::MLModelConfiguration> configuration,
                                   AsrModelVersion version,
                                   std::optional<MLComputeUnits> encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler) {
    // The precision is fixed at int8; a caller who wants another one has to use load.
    return load(defaultCacheDirectory(version), std::move(configuration), version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::loadV3(std::optional<fs::path> directory,
                            std::optional<coreml::MLModelConfiguration> configuration,
                            std::optional<MLComputeUnits> encoderComputeUnits,
                            const DownloadProgressHandler& progressHandler) {
    // Same fixed precision as loadFromCache, but the folder may be chosen.
    return load(directory ? *directory : defaultCacheDirectory(AsrModelVersion::v3),
                std::move(configuration), AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                encoderComputeUnits, progressHandler);
}

std::shared_ptr<MLModel> AsrModels::loadModel(const std::string& fileName, MLComputeUnits computeUnits,
                                              const fs::path& directory,
                                              const coreml::MLModelConfiguration& configuration) {
    const fs::path path = directory / fileName;
    // Checked before the platform loader runs, so that a missing bundle is reported with its name
    // and full path.
    if (!somethingAt(path)) throw AsrModelsError::modelNotFound(fileName, path);
    coreml::MLModelConfiguration config;
    config.computeUnits = computeUnits;
    // A fresh configuration is built from two settings: the units given for this bundle and this
    // GPU flag. Other settings of the caller's configuration are not carried over to the bundle.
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
    // The vocabulary is read and checked first, so a short one fails before the far costlier
    // bundles are loaded. The files are taken directly from directory, not through
    // repositoryFolder.
    models.vocabulary = loadVocabulary(directory / names.vocabulary);
    requireCompleteVocabulary(models.vocabulary, version, "Local vocabulary must contain every token before the blank ID");
    if (!hasFusedEncoder(version))
        models.encoder = loadModel(names.encoder, encoderComputeUnits.value_or(config.computeUnits),
                                   directory, config);
    // Here the head is loaded for any version that has one in its folder. Its absence is fine, but
    // one that is present and fails to load ends the whole call, unlike in loadCtcHead.
    if (somethingAt(directory / kCtcHead))
        models.ctcHead = loadModel(kCtcHead, config.computeUnits, directory, config);
    // The same rule for the preprocessor's units as in loadSet: on the CPU unless the encoder is
    // fused into it.
    models.preprocessor = loadModel(
        kPreprocessor, hasFusedEncoder(version) ? config.computeUnits : MLComputeUnits::cpuOnly,
        directory, config);
    // No null checks follow these calls because loadModel throws for a missing bundle.
    models.decoder = loadModel(names.decoder, config.computeUnits, directory, config);
    models.joint = loadModel(names.joint, config.computeUnits, directory, config);
    return models;
}

}  // namespace velomir
