/*
 * Makes model repositories and voice packs present on disk and returns the paths where they lie.
 * The variant picks a repository, and the repository fixes both the local folder and the remote
 * path. ensureModels judges a whole repository by its required names, while ensureVoicePack deals
 * with one file inside the folder its caller passes. What lies on disk is the only record of
 * earlier downloads, so deleting a file is enough to have it fetched again.
 */
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelCacheMigration.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include <tuple>

namespace velomir::KokoroAneResourceDownloader {

namespace fs = std::filesystem;

namespace {

const AppLogger& logger() {
    static const AppLogger shared("KokoroAneResourceDownloader");
    return shared;
}

// The error_code overload does not throw for a failed query, so a path that cannot be examined
// counts as absent.
bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Variants without a case of their own share one repository, so a newly added variant lands there
// until it gets a case.
Repo repoOf(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::mandarin: return Repo::kokoroAneZh;
    case KokoroAneVariant::japanese: return Repo::kokoroAneJa;
    default: return Repo::kokoroAne;
    }
}

// Works by code point, so a letter outside ASCII is kept whole. Dots, slashes and hyphens are
// dropped: "../zf_001" becomes "zf_001", and "af-x" and "afx" end up as the same file.
std::string cleanVoiceName(const std::string& name) {
    std::string clean;
    for (const char32_t c : unicode::codePoints(name))
        if (unicode::isLetter(c) || unicode::isNumber(c) || c == U'_') unicode::appendUTF8(clean, c);
    return clean;
}

// Whole kilobytes, rounded down: 522240 bytes give "510", 1000 bytes give "0".
std::string kilobytes(std::size_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace

fs::path repoDirectory(KokoroAneVariant variant, const std::optional<fs::path>& directory) {
    return modelsDirectory(directory) / folderName(repoOf(variant));
}

fs::path ensureModels(KokoroAneVariant variant, const std::optional<fs::path>& directory,
                      const DownloadProgressHandler& progressHandler) {
    const fs::path models = modelsDirectory(directory);
    const Repo repo = repoOf(variant);
    const fs::path repository = models / folderName(repo);
    // Must come before the check below, which has to judge the folder as the migration leaves it.
    KokoroAneModelCacheMigrationCoordinator::shared().migrateIfNeeded(repo, models, repository, progressHandler);
    bool complete = true;
    // Only presence under the name counts, not content. The first missing name settles it, since
    // the download call covers the whole repository.
    for (const auto& name : ModelNames::requiredModels(repo, std::nullopt))
        if (!pathExists(repository / name)) {
            complete = false;
            break;
        }
    const std::string variantName(rawValue(variant));
    if (complete) {
        logger().info("Brontavel Kokoro models (" + variantName + ") found in cache at " + repository.string());
        return repository;
    }
    logger().info("Downloading Brontavel Kokoro models (" + variantName + ") from HuggingFace...");
    // Takes the parent models folder, not the repository folder. An error leaves from here, so the
    // path is returned only after the call has finished.
    ModelHub::downloadRepo(repo, models, std::nullopt, {}, downloadConfig(), progressHandler);
    return repository;
}

fs::path ensureVoicePack(const std::string& name, const fs::path& repoDirectory, KokoroAneVariant variant) {
    const std::string clean = cleanVoiceName(name);
    if (clean.empty()) throw KokoroAneError::downloadFailed("Invalid voice name: " + name);
    const bool subfolder = KokoroAneConstants::usesVoicesSubfolder(variant);
    // One relative path serves the local file and the remote one: "voices/zf_001.bin" for
    // mandarin, "af_heart.bin" for english.
    const std::string relative = (subfolder ? "voices/" : "") + clean + ".bin";
    const fs::path local = repoDirectory / relative;
    if (pathExists(local)) return local;
    fs::create_directories(local.parent_path());
    const std::string variantName(rawValue(variant));
    logger().info("Downloading voice pack '" + clean + "' (" + variantName + ") from HuggingFace...");
    const auto notFound = [&] {
        return KokoroAneError::voiceNotFound(name, variant, KokoroAneConstants::availableVoices(variant));
    };

    std::optional<std::vector<std::uint8_t>> binary;
    // A failed fetch is not yet an error: binary stays empty and is treated below like a body of
    // the wrong size.
    try {
        // The limit is one byte above the wanted size, so a longer body cut off at the limit could
        // not pass for an exact one.
        binary = directFetch(clean + " voice pack", std::string(*subPath(repoOf(variant))) + "/" + relative,
                             KokoroAneVoicePack::byteCount + 1);
    } catch (const std::exception&) {
    }
    if (binary && binary->size() == KokoroAneVoicePack::byteCount) {
        foundation::writeFileAtomically(local, *binary);
        logger().info("Downloaded voice pack '" + clean + "' (" + kilobytes(binary->size()) + " KB)");
        return local;
    }
    // Variants with a voices subfolder have no JSON form to try, so the search ends without a
    // second request.
    if (subfolder) throw notFound();

    std::vector<std::uint8_t> converted;
    std::size_t jsonBytes = 0;
    try {
        // Unlike the binary's path, this one carries no variant sub path.
        const auto json = directFetch(clean + " voice pack (json)", "voices/" + clean + ".json",
                                      KokoroAneVoicePack::maximumJSONBytes);
        jsonBytes = json.size();
        // Parsing sits inside the try, so malformed JSON is reported as a missing voice too, and
        // the write below is not reached.
        converted = KokoroAneVoicePack::fromJSON({reinterpret_cast<const char*>(json.data()), json.size()}).floatBytes();
    } catch (const std::exception&) {
        throw notFound();
    }
    // Stored under the .bin name, so the next call finds it at the existence check and does not
    // convert again.
    foundation::writeFileAtomically(local, converted);
    logger().info("Converted voice pack '" + clean + "' from voices/" + clean + ".json (" + kilobytes(jsonBytes) +
                  " KB → 510 KB)");
    return local;
}

}  // namespace velomir::KokoroAneResourceDownloader
