/*
 * Makes sure the English G2P model files and the lexicon cache are on disk, fetching them only
 * when a path is missing. Both ensure functions work out the kokoro folder, test for what they
 * need and return early when it is there. Download failures leave as
 * StyleTTS2Error::downloadFailed, while errors from preparing the default folder pass through
 * unchanged, because that happens outside the try blocks.
 */
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"

#include "Platform/Network/URL.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <exception>

namespace velomir::StyleTTS2ResourceDownloader {

namespace fs = std::filesystem;

namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger shared("StyleTTS2ResourceDownloader");
    return shared;
}

bool pathPresent(const fs::path& path) {
    // The error_code overload reports a failed check through its argument instead of throwing;
    // such a path gives false and so counts as missing.
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

fs::path defaultModelsDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

void ensureG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progress) {
    const fs::path root = directory ? *directory : defaultModelsDirectory();
    const fs::path folder = root / folderName(Repo::kokoro);
    bool complete = true;
    // One missing file is enough to start the download of the whole variant; the loop does not
    // record which one it was.
    for (const auto& name : ModelNames::G2P::requiredModels())
        if (!pathPresent(folder / name)) complete = false;
    if (complete) return;
    downloaderLogger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026");
    try {
        ModelHub::downloadRepo(Repo::kokoro, root, std::string("g2p-only"), {}, DownloadConfig{1800, 1048576, 120, 4},
                               progress);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(std::string("kokoro G2P assets: ") + error.what());
    }
}

fs::path ensureLexicon() {
    const fs::path folder = defaultModelsDirectory() / folderName(Repo::kokoro);
    fs::create_directories(folder);
    const fs::path file = folder / LexiconAssetCache::fileName;
    // The file is tested, yet the folder is returned; a present file means no network access.
    if (pathPresent(file)) return folder;
    const std::string name(LexiconAssetCache::fileName);
    try {
        const std::string text = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(rawValue(Repo::kokoro)) +
                                 "/resolve/main/" + name;
        const auto address = network::URL::parse(text);
        // This throw is caught just below, so an unusable address reaches the caller as
        // downloadFailed, like a transfer error.
        if (!address) throw ModelRegistry::Error(text);
        AssetDownloader::ensure({.description = name,
                                 .remoteURL = *address,
                                 .destinationURL = file,
                                 .skipIfExists = true,
                                 .transferMode = AssetDownloader::writeData,
                                 .maximumLength = LexiconAssetCache::maximumFileBytes},
                                hubSession(), downloaderLogger());
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(name + ": " + error.what());
    }
    return folder;
}

}  // namespace velomir::StyleTTS2ResourceDownloader
