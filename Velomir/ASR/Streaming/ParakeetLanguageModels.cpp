/*
 * Turns a description of a model set into files on disk and then into loaded models plus a
 * vocabulary. Both load and download pick an encoder file, build a list of file names and pass it
 * to the hub, which works from the parent of the set's folder and finds the repository's folder
 * below it. load then looks the models up by those same names and reads the vocabulary from the
 * folder itself, so the folder given has to be the one the hub uses for that repository. No state
 * is kept between calls.
 */
#include "Velomir/ASR/Streaming/ParakeetLanguageModels.hpp"

#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"

#include <system_error>
#include <vector>

namespace velomir::ParakeetModelSetLoader {
namespace fs = std::filesystem;
namespace {

// The file name serves twice in load: it is requested from the hub and is then the key that finds
// the encoder in the result. The label only goes into the log message.
struct EncoderChoice {
    std::string file;
    std::string label;  // "default", "int8" or "fp32"
};

// Without two precisions the flag is ignored and the single encoder is used. With two, encoderFile
// is the int8 form, so true picks it and false picks fp32EncoderFile.
EncoderChoice chooseEncoder(const ParakeetModelSetDescription& description, bool useInt8Encoder) {
    if (!description.hasEncoderPrecisions) return {description.encoderFile, "default"};
    if (useInt8Encoder) return {description.encoderFile, "int8"};
    return {description.fp32EncoderFile.value_or(description.encoderFile), "fp32"};
}

// The error_code overload keeps a failed lookup, such as an unreadable parent folder, from
// throwing; it counts as absent.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The hub's load of `files` from the repository's folder below `root`, with its recovery.
ModelHub::LoadedModels loadThroughHub(const ParakeetModelSetDescription& description, const AppLogger& logger,
                                      const fs::path& root, const std::vector<std::string>& files,
                                      coreml::MLComputeUnits units, const DownloadProgressHandler& progressHandler) {
    logSystemInfoOnce(logger);
    const ModelHub::LoadRequest request{description.repo, root, std::nullopt, DownloadConfig::defaults(),
                                        progressHandler};
    return ModelHub::loadModelsWithRecovery(request, files, units);
}

TokenVocabulary readVocabulary(const ParakeetModelSetDescription& description, const AppLogger& logger,
                               const fs::path& folder) {
    const fs::path file = folder / description.vocabularyFile;
    if (!somethingAt(file)) throw AsrModelsError::modelNotFound("vocab.json", file);
    TokenVocabulary vocabulary;
    try {
        // Only ASRError is translated below; any other exception from the reader reaches the
        // caller unchanged.
        vocabulary = readTokenVocabulary(file);
    } catch (const ASRError&) {  // the reader's one failure of its own: neither form
        throw AsrModelsError::loadingFailed("Failed to parse vocab.json - expected array or dictionary format");
    }
    logger.info("Loaded " + description.displayName + " vocabulary with " + std::to_string(vocabulary.size()) +
                " tokens from " + file.string());
    return vocabulary;
}

}  // namespace

coreml::MLModelConfiguration defaultConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine);
}

ParakeetModelSet load(const ParakeetModelSetDescription& description, const fs::path& folder, bool useInt8Encoder,
                      std::optional<coreml::MLModelConfiguration> configuration,
                      const DownloadProgressHandler& progressHandler) {
    const AppLogger logger(description.loggerCategory);
    const std::string& name = description.displayName;
    logger.info("Loading " + name + " models from: " + folder.string());
    ParakeetModelSet set;
    set.configuration = configuration.value_or(defaultConfiguration());
    const auto encoder = chooseEncoder(description, useInt8Encoder);
    std::vector<std::string> files = {description.preprocessorFile, encoder.file, description.decoderFile};
    if (description.jointFile) files.push_back(*description.jointFile);

    // parent_path works on the text of the path: "/models/set" gives "/models", but "/models/set/"
    // gives "/models/set". Pass the folder without a trailing separator, or the hub looks one
    // level too deep.
    auto loaded = loadThroughHub(description, logger, folder.parent_path(), files, set.configuration.computeUnits,
                                 progressHandler);
    // A name the hub did not return becomes a null pointer here, so the checks below can report it
    // as a load failure.
    const auto take = [&](const std::string& file) {
        const auto found = loaded.find(file);
        return found == loaded.end() ? nullptr : found->second;
    };
    set.preprocessor = take(description.preprocessorFile);
    set.encoder = take(encoder.file);
    set.decoder = take(description.decoderFile);
    if (!set.preprocessor || !set.encoder || !set.decoder)
        throw AsrModelsError::loadingFailed("Failed to load " + name + " models (preprocessor, encoder, or decoder missing)");
    if (description.jointFile) {
        set.joint = take(*description.jointFile);
        if (!set.joint) throw AsrModelsError::loadingFailed("Failed to load " + name + " joint model");
    }
    logger.info("Loaded preprocessor, encoder (" + encoder.label + "), decoder" + (set.joint ? ", and joint" : ""));

    // Read after the hub has finished, because its recovery may delete and refetch the folder this
    // file lies in.
    set.vocabulary = readVocabulary(description, logger, folder);
    set.blankId = description.blankId;
    logger.info("Successfully loaded " + name + " models with " + std::to_string(set.vocabulary.size()) + " tokens");
    return set;
}

fs::path download(const ParakeetModelSetDescription& description, const std::optional<fs::path>& to,
                  bool useInt8Encoder, bool bothEncoders, bool force, const DownloadProgressHandler& progressHandler) {
    const AppLogger logger(description.loggerCategory);
    const std::string& name = description.displayName;
    const fs::path target = to ? *to : MLModelConfigurationUtils::defaultModelsDirectory(description.repo);
    logger.info("Preparing " + name + " models at: " + target.string());
    // Forcing skips the presence check altogether; otherwise a complete folder returns here
    // without touching the hub.
    if (force) {
        ModelHub::removeFolderForForcedDownload(target, name + " models folder");
    } else if (modelsExist(description, target)) {
        logger.info(name + " models already present at: " + target.string());
        return target;
    }

    const auto encoder = chooseEncoder(description, useInt8Encoder);
    std::vector<std::string> files = {description.preprocessorFile, description.decoderFile, encoder.file};
    // Adds whichever precision was not chosen above. With useInt8Encoder true the list becomes
    // preprocessor, decoder, int8 encoder, fp32 encoder; with false the two encoders swap places.
    if (description.hasEncoderPrecisions && description.fp32EncoderFile && bothEncoders)
        files.push_back(useInt8Encoder ? *description.fp32EncoderFile : description.encoderFile);
    if (description.jointFile) files.push_back(*description.jointFile);
    // The hub's call loads the models as well as fetching them; the loaded models are dropped
    // here, since only the folder is wanted.
    loadThroughHub(description, logger, target.parent_path(), files, coreml::MLComputeUnits::cpuAndNeuralEngine,
                   progressHandler);
    logger.info("Successfully downloaded " + name + " models");
    return target;
}

bool modelsExist(const ParakeetModelSetDescription& description, const fs::path& folder) {
    const auto present = [&](const std::string& file) { return somethingAt(folder / file); };
    // With two precisions this fails only if both encoders are absent: fp32 alone passes. If the
    // description names no fp32 file, the branch below requires encoderFile.
    if (description.hasEncoderPrecisions && description.fp32EncoderFile) {
        if (!present(description.encoderFile) && !present(*description.fp32EncoderFile)) return false;
    } else if (!present(description.encoderFile)) {
        return false;
    }
    if (!present(description.preprocessorFile) || !present(description.decoderFile)) return false;
    if (description.jointFile && !present(*description.jointFile)) return false;
    return present(description.vocabularyFile);
}

}  // namespace velomir::ParakeetModelSetLoader
