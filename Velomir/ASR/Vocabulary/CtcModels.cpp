/*
 * Fetches the keyword model set, checks that it is present and loads it, by one of two routes. The
 * hub route (download, load and downloadAndLoad) hands the parent folder and the wanted names to
 * loadThroughHub, which fetches and recovers. The direct route, loadDirect, opens the bundles
 * where they lie and falls back to compiling one that will not load. Both routes use the same
 * default configuration and finish by reading vocab.json from the caller's folder.
 */
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include <system_error>

namespace velomir {
namespace fs = std::filesystem;
namespace {

using coreml::MLModel;

// These are names as they stand in the folder, used for presence checks and hub requests.
// loadDirect takes the bare model names instead, because loadBundleDirectly appends ".mlmodelc"
// itself.
const std::string kMelSpectrogram(ModelNames::CTC::melSpectrogramFile);
const std::string kAudioEncoder(ModelNames::CTC::audioEncoderFile);
const std::string kVocabulary(ModelNames::CTC::vocabularyFile);

const AppLogger& ctcModelsLogger() {
    static const AppLogger log("CtcModels");
    return log;
}

bool somethingAt(const fs::path& path) {
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    // Links are followed, so a dangling link is absent too.
    std::error_code error;
    return fs::exists(path, error);
}

// The bundles `names` through the hub under its recovery. vocab.json counts among the files the
// cache must hold, so a folder that lost it is fetched again rather than failing every load.
ModelHub::LoadedModels loadThroughHub(CtcModelVariant variant, const fs::path& parent,
                                      const std::vector<std::string>& names) {
    ModelHub::LoadRequest request{repo(variant), parent, std::nullopt, DownloadConfig::defaults(), nullptr};
    // `required` is wider than `names`: the vocabulary has to be in the cache, but it is no model
    // and so is not passed to loadModels.
    ModelNames::NameSet required(names.begin(), names.end());
    required.insert(kVocabulary);
    const auto units = CtcModels::defaultConfiguration().computeUnits;
    // Recovery may run this lambda a second time after a fresh fetch, so it must leave the request
    // and names as they were.
    return ModelHub::loadWithRecovery(request, required, [&] { return ModelHub::loadModels(request, names, units); });
}

std::shared_ptr<MLModel> loadBundleDirectly(const fs::path& folder, const std::string& name,
                                            const coreml::MLModelConfiguration& configuration) {
    const fs::path bundle = folder / (name + ".mlmodelc");
    // Checked first so that a missing bundle is reported by name and does not go through a
    // pointless load and compilation.
    if (!somethingAt(bundle)) throw AsrModelsError::modelNotFound(name, bundle);
    try {
        auto model = MLModel::load(bundle, configuration);
        ctcModelsLogger().info("Loaded " + name + " directly from: " + bundle.string());
        return model;
    } catch (...) {
        // Kept now because inside the inner handler a plain rethrow would give the compilation's
        // error, not this one.
        auto loadError = std::current_exception();
        ctcModelsLogger().info("Direct load failed, attempting compilation...");
        try {
            return loadLocatedModel(LocatedModel{MLModel::compileModel(bundle), true, true}, configuration);
        } catch (...) {
            // A compiled bundle is no package to compile: what went wrong is the load's failure.
            std::rethrow_exception(loadError);
        }
    }
}

}  // namespace

fs::path CtcModels::defaultCacheDirectory(CtcModelVariant variant) {
    return MLModelConfigurationUtils::defaultModelsDirectory(repo(variant));
}

coreml::MLModelConfiguration CtcModels::defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine);
}

bool CtcModels::modelsExist(const fs::path& folder) {
    // A folder lacking one of the three counts as absent, which sends download back to the hub.
    return somethingAt(folder / kMelSpectrogram) && somethingAt(folder / kAudioEncoder) && somethingAt(folder / kVocabulary);
}

fs::path CtcModels::download(const std::optional<fs::path>& folder, CtcModelVariant variant, bool force) {
    const fs::path target = folder ? *folder : defaultCacheDirectory(variant);
    const std::string name(displayName(variant));
    ctcModelsLogger().info("Preparing CTC models (" + name + ") at: " + target.string());
    // The hub gets the parent and adds the repository's folder name itself. A caller's folder
    // therefore has to end in that name for the returned path to be where the files land.
    const fs::path parent = target.parent_path();
    if (force) {
        ModelHub::removeFolderForForcedDownload(target, "CTC models folder");
    } else if (modelsExist(target)) {
        ctcModelsLogger().info("CTC models already present at: " + target.string());
        return target;
    }
    // The loaded models are dropped; loading them here proves that the fetched files work. One
    // request per model gives each its own recovery, and the vocabulary is required in both.
    for (const auto& model : {kMelSpectrogram, kAudioEncoder}) loadThroughHub(variant, parent, {model});
    ctcModelsLogger().info("Successfully downloaded CTC models (" + name + ")");
    return target;
}

CtcModels CtcModels::load(const fs::path& folder, CtcModelVariant variant) {
    const std::string name(displayName(variant));
    ctcModelsLogger().info("Loading CTC models (" + name + ") from: " + folder.string());
    CtcModels models;
    models.configuration = defaultConfiguration();
    models.variant = variant;
    // Both models go in one request, so they are fetched and recovered together.
    auto loaded = loadThroughHub(variant, folder.parent_path(), {kMelSpectrogram, kAudioEncoder});
    models.melSpectrogram = loaded[kMelSpectrogram];
    models.encoder = loaded[kAudioEncoder];
    if (!models.melSpectrogram || !models.encoder)
        throw AsrModelsError::loadingFailed("Failed to load CTC MelSpectrogram or AudioEncoder models");
    models.vocabulary = loadVocabulary(folder);
    ctcModelsLogger().info("Successfully loaded CTC models (" + name + ") and vocabulary");
    return models;
}

CtcModels CtcModels::downloadAndLoad(const std::optional<fs::path>& folder, CtcModelVariant variant) {
    // Without force, a set already in place is not fetched here, but load still runs under the
    // hub's recovery and may replace it.
    return load(download(folder, variant, false), variant);
}

CtcModels CtcModels::loadDirect(const fs::path& folder, CtcModelVariant variant) {
    ctcModelsLogger().info("Loading CTC models directly from: " + folder.string());
    CtcModels models;
    models.configuration = defaultConfiguration();
    models.variant = variant;
    models.melSpectrogram = loadBundleDirectly(folder, std::string(ModelNames::CTC::melSpectrogram), models.configuration);
    models.encoder = loadBundleDirectly(folder, std::string(ModelNames::CTC::audioEncoder), models.configuration);
    ctcModelsLogger().info("CTC models loaded with computeUnits: " + coreml::computeUnitsName(models.configuration.computeUnits));
    // Read after the bundles, so a folder lacking both a bundle and the vocabulary reports the
    // bundle.
    models.vocabulary = loadVocabulary(folder);
    ctcModelsLogger().info("Successfully loaded CTC models directly (" + std::to_string(models.vocabulary.size()) +
                  " vocab tokens)");
    return models;
}

TokenVocabulary CtcModels::loadVocabulary(const fs::path& folder) {
    const fs::path file = folder / kVocabulary;
    if (!somethingAt(file)) throw AsrModelsError::modelNotFound(kVocabulary, file);
    // Declared outside the try block so that it is still there, empty, when a document of another
    // shape is let through. A JSON array, for instance, logs 0 tokens and returns normally.
    TokenVocabulary vocabulary;
    try {
        vocabulary = piecesById(readVocabularyText(file, maxTokenVocabularyBytes), PieceForms::object);
    } catch (const VocabularyFileError& error) {
        // Text that is not JSON fails the load; a map of another shape reads as no pieces.
        if (error.reason() == VocabularyFileError::Reason::notJSON) throw;
    }
    ctcModelsLogger().info("Loaded CTC vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " + file.string());
    return vocabulary;
}

}  // namespace velomir
