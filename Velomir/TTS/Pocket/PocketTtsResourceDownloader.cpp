/*
 * Works out where the Pocket packs lie on disk and fetches what is missing there.
 * ensureLanguagePack() either accepts a cached pack and tops it up with single files, or downloads
 * the language's subfolder through a filter; the encoder and voice functions likewise look on disk
 * first and ask the hub second. Failed backfills are logged and the pack is returned all the same,
 * whereas a failed pack, shared encoder or voice download is thrown.
 */
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

namespace velomir::PocketTtsResourceDownloader {

namespace fs = std::filesystem;
namespace Names = ModelNames::PocketTTS;

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
const AppLogger& pocketTtsResourceDownloaderLogger() {
    static const AppLogger shared("PocketTtsResourceDownloader");
    return shared;
}

std::string raw(PocketTtsLanguage language) { return std::string(rawValue(language)); }
std::string raw(PocketTtsPrecision precision) { return std::string(rawValue(precision)); }

// The overload with an error code does not throw. A path that cannot be examined counts as absent,
// so the caller goes on to fetch it.
bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Creates missing parents too, and a folder that already exists is no error. A real failure is
// thrown as the hub's file error, with the folder named.
void createFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    ModelHub::throwIfFileError(error, "Cannot create the folder", folder);
}

DownloadConfig downloadSettings() { return {1800, 1048576, 120, 4}; }

fs::path constantsFolder(const fs::path& languageFolder) { return languageFolder / Names::constantsDirectory; }

std::string bytesText(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

// Fetches constants_bin/<file> of the pack unless it is there; the byte count, or nothing when
// it was there already.
std::optional<std::size_t> backfillConstant(PocketTtsLanguage language, const fs::path& languageFolder,
                                            const std::string& file, bool announce) {
    // The local path mirrors the one on the hub, so a file fetched alone lands where a full pack
    // download would have put it.
    const fs::path destination = constantsFolder(languageFolder) / file;
    if (isPresent(destination)) return std::nullopt;
    createFolder(destination.parent_path());
    // Callers that expect the file may be missing on the hub pass false, and then log only once it
    // has arrived.
    if (announce) pocketTtsResourceDownloaderLogger().info("Backfilling " + file + " for cached " + raw(language) + " pack...");
    return fetchRepoFile(repoPath(language) + "/" + std::string(Names::constantsDirectory) + "/" + file, destination,
                         file + " (" + raw(language) + ")");
}

// Lets a failed fetch through; ensureLanguagePack() catches it and explains the consequences. The
// two cloning backfills below catch their own.
void backfillBosBeforeVoice(PocketTtsLanguage language, const fs::path& languageFolder) {
    if (const auto bytes = backfillConstant(language, languageFolder, "bos_before_voice.bin", true))
        pocketTtsResourceDownloaderLogger().info("Wrote bos_before_voice.bin (" + bytesText(*bytes) + ")");
}

void backfillSpeakerProjection(PocketTtsLanguage language, const fs::path& languageFolder) {
    const std::string file(Names::speakerProjectionWeightFile);
    try {
        if (const auto bytes = backfillConstant(language, languageFolder, file, false))
            pocketTtsResourceDownloaderLogger().info("Backfilled " + file + " for " + raw(language) + " (" + bytesText(*bytes) + ")");
    } catch (const std::exception& error) {
        // Logged at debug level because a pack without this file is an accepted outcome, not a
        // fault to report to the user.
        pocketTtsResourceDownloaderLogger().debug("No " + file + " for " + raw(language) + " (" + error.what() +
                       "); voice cloning there is unaffected or unsupported.");
    }
}

// This file sits at the root of the repository folder and not in a language folder, so one copy
// serves every language. A failure is thrown.
void fetchEncoderRecoverPinv(const fs::path& repository) {
    const std::string file(Names::encoderRecoverPinvFile);
    if (isPresent(repository / file)) return;
    createFolder(repository);
    pocketTtsResourceDownloaderLogger().info("Fetching " + file + " (voice-clone reprojection)...");
    const auto bytes = fetchRepoFile(file, repository / file, file);
    pocketTtsResourceDownloaderLogger().info("Wrote " + file + " (" + bytesText(bytes) + ")");
}

// Turns a failed fetch into a warning, so that a pack which can already speak is still returned.
void backfillEncoderRecoverPinv(const fs::path& repository) {
    try {
        fetchEncoderRecoverPinv(repository);
    } catch (const std::exception& error) {
        pocketTtsResourceDownloaderLogger().warning(std::string("Failed to fetch encoder_recover_pinv.bin: ") + error.what() +
                         ". Non-English live voice cloning will not re-project correctly until it is available; "
                         "other paths are unaffected.");
    }
}

// Looks for the required names only and does not open the bundles behind them. One missing name
// sends the caller to a full pack download.
bool packIsCached(const fs::path& languageFolder, const ModelNames::NameSet& required) {
    for (const auto& name : required)
        if (!isPresent(languageFolder / name)) return false;
    return true;
}

// `path` is relative to the repository on the hub, and its content lands at the same relative path
// below `repository`. Callers rely on this when they look for the result afterwards.
void downloadPackPath(const std::string& path, const fs::path& repository, const DownloadProgressHandler& progress = {},
                      const ModelHub::ExcludePredicate& exclude = {}) {
    ModelHub::downloadSubfolder(Repo::pocketTts, path, repository, downloadSettings(), progress, exclude);
}

}  // namespace

fs::path modelsRoot(const std::optional<fs::path>& directory) {
    return directory ? *directory : TtsCacheDirectory::baseURL();
}

fs::path repositoryFolder(const fs::path& root) {
    return root / PocketTtsConstants::modelsFolderName / folderName(Repo::pocketTts);
}

// The hub's path doubles as the local one, which keeps this folder in step with what
// downloadPackPath() writes.
fs::path languageFolder(const fs::path& root, PocketTtsLanguage language) {
    return repositoryFolder(root) / repoPath(language);
}

bool skipsRepoFile(const std::string& path, const ModelNames::NameSet& required) {
    const std::string last = fs::path(path).filename().string();
    if (last == ".DS_Store" || last == "verify.wav") return true;
    // The second test catches files inside a source package, whose last component does not give
    // them away, as in "model.mlpackage/Data/x".
    if (last.ends_with(".mlpackage") || path.find(".mlpackage/") != std::string::npos) return true;
    // Names are compared as whole components. A plain text search for "constants" would also hit
    // "constants_bin", which the pack needs.
    std::vector<std::string> components;
    // "a/b" gives "a" and then "b"; the part after the last slash is added before the loop ends.
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        components.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The first compiled bundle in the path decides. With fp16 on the GPU placement,
    // "flowlm_stepv2.mlmodelc/weights/weight.bin" is left out because that bundle is not required.
    // A required bundle only ends this loop; its files must still pass the check below.
    for (const auto& component : components)
        if (component.ends_with(".mlmodelc")) {
            if (!required.contains(component)) return true;
            break;
        }
    // Applies at any depth, so a "constants" folder inside a required bundle is left out as well.
    for (const auto& component : components)
        if (component == "constants") return true;
    return false;
}

// Picks the bundle that the given precision does not use: int8 deletes the fp16 step, any other
// precision deletes flowlm_stepv2.mlmodelc. Passing the wrong precision would therefore delete the
// bundle about to be opened.
void removeUnusedVariants(const fs::path& languageFolder, PocketTtsPrecision precision) {
    const std::string name(precision == PocketTtsPrecision::int8 ? Names::flowLMStepFp16File : Names::flowLMStepV2File);
    const fs::path unused = languageFolder / name;
    if (!isPresent(unused)) return;
    // The removal reports through the error code instead of throwing, so a bundle that cannot be
    // deleted costs a warning and the caller carries on.
    std::error_code error;
    fs::remove_all(unused, error);
    if (error) pocketTtsResourceDownloaderLogger().warning("Failed to remove unused PocketTTS variant " + name + ": " + error.message());
    else pocketTtsResourceDownloaderLogger().info("Removed unused PocketTTS variant on disk: " + name);
}

fs::path ensureLanguagePack(PocketTtsLanguage language, const std::optional<fs::path>& directory,
                            PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                            const DownloadProgressHandler& progress) {
    const fs::path root = modelsRoot(directory);
    const fs::path repository = repositoryFolder(root), folder = languageFolder(root, language);
    // One set serves both as the cache test and as the download filter. If the two differed, a
    // pack could be downloaded and still never count as cached.
    const auto required = Names::requiredModels(precision, placement);
    const bool deepPack = layerCount(language) == 24;
    const std::string packName = raw(language) + " (" + raw(precision) + ")";

    if (packIsCached(folder, required)) {
        pocketTtsResourceDownloaderLogger().info("PocketTTS " + packName + " models found in cache");
        removeUnusedVariants(folder, precision);
        try {
            backfillBosBeforeVoice(language, folder);
        } catch (const std::exception& error) {
            pocketTtsResourceDownloaderLogger().warning("Failed to backfill bos_before_voice.bin for " + raw(language) + ": " + error.what() +
                             ". Cloned-voice v1 prefill will fail until this file is available; shipped snapshot "
                             "voices are unaffected.");
        }
        // No try block is needed here, since both helpers handle their own failures.
        if (deepPack) {
            backfillSpeakerProjection(language, folder);
            backfillEncoderRecoverPinv(repository);
        }
        return folder;
    }

    pocketTtsResourceDownloaderLogger().info("Downloading PocketTTS " + packName + " language pack from HuggingFace (" + repoPath(language) +
                  ")...");
    // The filter holds `required` by reference, which works because the download blocks and the
    // set outlives it.
    downloadPackPath(repoPath(language), repository, progress,
                     [&required](const std::string& path) { return skipsRepoFile(path, required); });
    // The filter has already kept the other variant out of this download; this clears one left by
    // an earlier run with the other precision.
    removeUnusedVariants(folder, precision);
    // The download fetches what the hub offers and can succeed without this bundle, so its
    // presence has to be checked afterwards. The files already fetched stay on disk.
    if (placement == PocketTtsModelPlacement::aneState && !isPresent(folder / Names::pocketStateFile))
        throw PocketTTSError::modelNotFound(
            std::string("pocket_state.mlmodelc") + " is required for the " +
            "`.aneState` placement but is not published upstream. Install the " + "Trial 23 multifunction artifact (" +
            "pocket_flowlm_mf_state.mlmodelc) at " + folder.string() + ".");
    // The constants came with the language folder, but this file lies outside it at the repository
    // root and needs a request of its own.
    if (deepPack) backfillEncoderRecoverPinv(repository);
    return folder;
}

fs::path ensureMimiEncoder(const std::optional<fs::path>& directory) {
    const fs::path repository = repositoryFolder(modelsRoot(directory));
    const fs::path encoder = repository / Names::mimiEncoderV2File;
    if (isPresent(encoder)) {
        pocketTtsResourceDownloaderLogger().info("Mimi encoder found in cache");
        return encoder;
    }
    createFolder(repository);
    pocketTtsResourceDownloaderLogger().info("Downloading Mimi encoder for voice cloning...");
    downloadPackPath(std::string(Names::mimiEncoderV2File), repository);
    // A download that returns normally is not taken as proof; the bundle must be on disk before
    // its path is handed out.
    if (!isPresent(encoder)) throw PocketTTSError::downloadFailed("Failed to download Mimi encoder model");
    return encoder;
}

std::optional<fs::path> ensurePackMimiEncoder(PocketTtsLanguage language, const std::optional<fs::path>& directory) {
    const std::string name = raw(language);
    try {
        const fs::path repository = repositoryFolder(modelsRoot(directory));
        const std::string path = repoPath(language) + "/" + std::string(Names::mimiEncoderV3File);
        const fs::path local = repository / path;
        // Uses the hub's own check instead of isPresent(), because a bundle folder may exist and
        // yet be incomplete.
        if (!ModelHub::isModelMissing(path, repository)) return local;
        createFolder(repository);
        pocketTtsResourceDownloaderLogger().info("Downloading per-language Mimi encoder for " + name + " voice cloning...");
        // The first attempt keeps whatever is already on disk, so an interrupted download can be
        // carried on. Only if the bundle is still incomplete is it cleared below.
        downloadPackPath(path, repository);
        if (!ModelHub::isModelMissing(path, repository)) return local;
        pocketTtsResourceDownloaderLogger().warning("Per-language Mimi encoder bundle for " + name +
                         " is corrupt after resume; clearing and re-downloading once...");
        std::error_code ignored;
        // Clearing makes the second attempt start from nothing. An error here can be ignored
        // because the check after the download decides.
        fs::remove_all(local, ignored);
        downloadPackPath(path, repository);
        if (!ModelHub::isModelMissing(path, repository)) return local;
        pocketTtsResourceDownloaderLogger().warning("Per-language Mimi encoder unavailable or incomplete for " + name +
                         "; falling back to the shared encoder + reprojection (#793).");
        return std::nullopt;
    } catch (const std::exception& error) {
        // A cancellation must reach the caller; returning nothing would look like a missing
        // encoder and make it carry on with the shared one.
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        pocketTtsResourceDownloaderLogger().warning("Failed to fetch per-language Mimi encoder for " + name + ": " + error.what() +
                         ". Falling back to the shared encoder + reprojection (#793).");
        return std::nullopt;
    }
}

PocketTtsVoiceData ensureVoice(const std::string& voiceName, PocketTtsLanguage language, const fs::path& languageFolder) {
    // "my voice-2" becomes "myvoice2", and both the local and the hub path use that form, so
    // different spellings share one file and one download.
    const std::string clean = PocketTtsConstantsLoader::cleanVoiceName(voiceName);
    // A name such as " - " leaves nothing after cleaning. Without this check the path would end in
    // a bare ".safetensors".
    if (clean.empty()) throw PocketTTSError::processingFailed("Invalid voice name: " + voiceName);
    const fs::path local = constantsFolder(languageFolder) / (clean + ".safetensors");
    if (!isPresent(local)) {
        const std::string path = repoPath(language) + "/" + std::string(Names::constantsDirectory) + "/" + clean +
                                 ".safetensors";
        pocketTtsResourceDownloaderLogger().info("Downloading voice '" + clean + "' for " + raw(language) + " from HuggingFace (" + path + ")...");
        const auto bytes = fetchRepoFile(path, local, clean + " voice prompt (" + raw(language) + ")");
        // The division drops the remainder: 2047 bytes are logged as 1 KB.
        pocketTtsResourceDownloaderLogger().info("Downloaded voice '" + clean + "' (" + std::to_string(bytes / 1024) + " KB)");
    }
    // Cached and freshly fetched voices take the same way through the loader, so a damaged file is
    // reported here in both cases.
    return PocketTtsConstantsLoader::loadVoice(voiceName, languageFolder);
}

}  // namespace velomir::PocketTtsResourceDownloader
