/*
 * Gives back a set folder that holds a complete set: a set already there is mended if needed and
 * returned, otherwise the checkpoint is downloaded beside it, opened, turned into the set and
 * deleted. Presence is tested before the lock and again under it, so a run that waited does not
 * repeat the work. Both kinds of checkpoint defect leave as one exception type with the
 * repository's name in front, after the download is dropped. Transfer errors pass through and
 * leave the download folder alone.
 */
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"

#include "Platform/Foundation/FileLock.hpp"
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/ParakeetImport/LeadingSilenceUpgrade.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpoint.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/HubFilesDownload.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"

namespace velomir {
namespace fs = std::filesystem;
namespace {

// The share of the job (whose loading fills 0.5 to 1) the download and the making take.
constexpr double kDownloadShare = 0.45, kMakingShare = 0.05;

const AppLogger& importLogger() {
    static const AppLogger logger("ParakeetImport");
    return logger;
}

// One absent file, of this precision's models or the vocabulary, makes the whole set count as
// missing, and ensure then goes through the full making.
bool setPresent(const fs::path& setFolder, ParakeetEncoderPrecision precision) {
    for (const auto& name : ModelNames::parakeetFiles(precision))
        if (ModelHub::isModelMissing(name, setFolder)) return false;
    return !ModelHub::isFileMissing(std::string(ModelNames::ASR::vocabularyFile), setFolder);
}

void requireSize(const char* field, std::int64_t value, std::int64_t expected) {
    if (value != expected)
        throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::configFile) + ": " + field + " is " +
                                      std::to_string(value) + "; the v3 recognizer runs " + std::to_string(expected));
}

// A set made by an earlier version, mended where it differs from one made now.
void upgradeMadeSet(const fs::path& setFolder) {
    // True means the stored entry was changed, so a set that needs nothing leaves no log line.
    if (ParakeetPrograms::raiseLeadingSilence(setFolder / ModelNames::ASR::preprocessorFile))
        importLogger().info("The speech model set " + setFolder.string() +
                            " now hears the silence before a recording that a set made today asks for");
}

}  // namespace

// The first size that differs is the one reported, so a checkpoint wrong in several is named by
// its encoder width.
void requireV3RecognizerSizes(const ParakeetCheckpointSizes& sizes) {
    requireSize("encoder_config.hidden_size", sizes.model, ASRConstants::encoderHiddenSize);
    requireSize("decoder_hidden_size", sizes.decoderWidth, ASRConstants::decoderHiddenSize);
    requireSize("num_decoder_layers", sizes.decoderLayers, 2);
    requireSize("blank_token_id", sizes.blank, blankId(AsrModelVersion::v3));
    // Binding to a member keeps the temporary TdtConfig alive until the function ends. The
    // durations must match in count and order.
    const auto& bins = TdtConfig{}.durationBins;
    if (sizes.durations != std::vector<std::int64_t>(bins.begin(), bins.end()))
        throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::configFile) +
                                      ": durations are not the v3 recognizer's 0, 1, 2, 3 and 4 frames");
}

namespace ParakeetCheckpointSet {

// ensure does not ask this itself; choosing between making and fetching is left to its caller.
bool madeHere(ParakeetEncoderPrecision precision) {
    return ModelRegistry::asksPublicHub() &&
           (precision == ParakeetEncoderPrecision::int8 || precision == ParakeetEncoderPrecision::fp16);
}

// "Models/x" gives "Models/.x.checkpoint". The name depends on the set folder alone, so a later
// run finds what an interrupted one fetched.
fs::path checkpointFolder(const fs::path& setFolder) {
    return setFolder.parent_path() / ("." + setFolder.filename().string() + ".checkpoint");
}

fs::path ensure(const fs::path& setFolder, const Options& options) {
    const ParakeetEncoderPrecision precision = options.precision;
    const ParakeetCheckpointSource& source = options.source;
    const DownloadProgressHandler& progress = options.progress;
    if (setPresent(setFolder, precision)) {
        upgradeMadeSet(setFolder);
        return setFolder;
    }
    // The lock file lies in this folder, so the folder has to exist first.
    ModelHub::ensureDirectory(setFolder.parent_path(), setFolder.parent_path());
    // One making per set: a second one waits here, then finds the set.
    const foundation::FileLock lock(setFolder.parent_path() / ("." + setFolder.filename().string() + ".import"));
    if (setPresent(setFolder, precision)) return setFolder;  // made while this one waited
    const fs::path checkpoint = checkpointFolder(setFolder);
    importLogger().info("Making the speech model set " + setFolder.string() + " (" + std::string(rawValue(precision)) +
                        ") from " + source.repoId + " at " + ModelRegistry::baseURL());
    ModelHub::downloadHubFiles(
        {source.repoId, ModelRegistry::revision(source.repoId, source.revision),
         {ParakeetCheckpoint::configFile, ParakeetCheckpoint::weightsFile, ParakeetCheckpoint::tokenizerFile}},
        checkpoint, options.config, ProgressReporter{progress, kDownloadShare});
    const std::string encoder(encoderFileName(precision));
    // The download stays outside this try: its errors must not reach the handlers below, which
    // delete the files a resumed transfer needs.
    try {
        // Scoped to the try block, so the mapping of the weights is closed before a handler or the
        // final removal deletes the file.
        const ParakeetCheckpoint opened(checkpoint);
        if (source.recognizerSizes) requireV3RecognizerSizes(opened.sizes());
        // Half of the making done reports 0.45 + 0.05 * 0.5 = 0.475, all of it 0.5.
        makeParakeetSet(opened, setFolder, precision, [&](double done) {
            if (progress) progress({kDownloadShare + kMakingShare * done, DownloadPhase::compiling(encoder)});
        });
    } catch (const ParakeetCheckpointError& error) {
        ModelHub::deleteCorruptedCache(checkpoint);
        throw ParakeetCheckpointError(source.repoId + ": " + error.what());
    } catch (const SafetensorsDefect& defect) {
        // A defect's text does not begin with the file's name as the other error's does, so it is
        // added here.
        ModelHub::deleteCorruptedCache(checkpoint);
        throw ParakeetCheckpointError(source.repoId + ": " + ParakeetCheckpoint::weightsFile + ": " + defect.what());
    }
    // With an error code the removal does not throw, and a set already made is still returned.
    std::error_code error;
    fs::remove_all(checkpoint, error);  // what stays is removed by the next making
    importLogger().info("Made the speech model set " + setFolder.string());
    return setFolder;
}

}  // namespace ParakeetCheckpointSet

}  // namespace velomir
