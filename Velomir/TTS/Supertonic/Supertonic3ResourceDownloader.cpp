/*
 * Resolves the Supertonic-3 repository folder under a base folder, looks there for the wanted
 * models or voice, and turns to the model hub only when something is absent. Presence means that
 * the path exists; content and size are not looked at. ensureModels ends in the repository folder,
 * ensureVoice in one file's path, which loadVoiceStyle then parses. Standard exceptions from the
 * hub leave as downloadFailed.
 */
#include "Velomir/TTS/Supertonic/Supertonic3ResourceDownloader.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

namespace velomir::Supertonic3ResourceDownloader {

namespace fs = std::filesystem;

namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger shared("Supertonic3ResourceDownloader");
    return shared;
}

// The error_code form reports a path that cannot be examined as absent, so the caller goes on to a
// download instead of failing with a filesystem error.
bool isOnDisk(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

fs::path baseFolder(const std::optional<fs::path>& directory) { return directory ? *directory : defaultModelsDirectory(); }

}  // namespace

fs::path defaultModelsDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

fs::path repositoryFolder(const std::optional<fs::path>& directory) {
    return baseFolder(directory) / folderName(Repo::supertonic3);
}

fs::path ensureModels(const std::optional<fs::path>& directory, const std::optional<std::string>& variant,
                      const DownloadProgressHandler& progress) {
    const fs::path base = baseFolder(directory);
    const fs::path repository = base / folderName(Repo::supertonic3);
    const auto required = ModelNames::Supertonic3::requiredModels(
        variant ? std::optional<std::string_view>(*variant) : std::nullopt);
    // One absent name is enough to request the whole variant; a list without names would count as
    // complete.
    bool complete = true;
    for (const auto& name : required) complete = complete && isOnDisk(repository / name);
    if (complete) {
        downloaderLogger().info("Supertonic-3 assets found in cache at " + repository.string());
        return repository;
    }
    downloaderLogger().info("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026");
    try {
        // The hub gets the base folder here, whereas ensureVoice hands downloadSubfolder the
        // repository folder itself.
        ModelHub::downloadRepo(Repo::supertonic3, base, variant, {}, DownloadConfig::defaults(), progress);
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailed(error.what());
    }
    return repository;
}

bool voiceDownloadTakes(Supertonic3Voice voice, const std::string& repositoryPath) {
    return repositoryPath == Supertonic3Voices::voiceStylePath(voice);
}

fs::path ensureVoice(Supertonic3Voice voice, const std::optional<fs::path>& directory,
                     const DownloadProgressHandler& progress) {
    const std::string raw(rawValue(voice));
    const fs::path repository = repositoryFolder(directory);
    const fs::path file = repository / Supertonic3Voices::voiceStylePath(voice);
    if (isOnDisk(file)) {
        downloaderLogger().info("Supertonic-3 voice " + raw + " found in cache");
        return file;
    }
    downloaderLogger().info("Downloading Supertonic-3 voice " + raw + " from HuggingFace\u2026");
    try {
        // The predicate answers true for paths to leave out: for f2, "voice_styles/F1.json" gives
        // true and "voice_styles/F2.json" gives false, so F2 alone is fetched.
        ModelHub::downloadSubfolder(Repo::supertonic3, "voice_styles", repository, DownloadConfig::defaults(), progress,
                                    [voice](const std::string& path) { return !voiceDownloadTakes(voice, path); });
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailed("voice " + raw + ": " + error.what());
    }
    // A download that finds no matching file can end without an exception, so the file is looked
    // for again before its path is returned.
    if (!isOnDisk(file)) throw Supertonic3Error::downloadFailed("voice " + raw + " missing after download");
    return file;
}

Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice, const std::optional<fs::path>& directory,
                                     const DownloadProgressHandler& progress) {
    return Supertonic3VoiceStyle::load(ensureVoice(voice, directory, progress));
}

}  // namespace velomir::Supertonic3ResourceDownloader
