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
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelCacheMigration.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <tuple>

namespace velomir::KokoroAneResourceDownloader {

namespace fs = std::filesystem;

namespace {

const DownloadConfig kDownloadConfig{1800, 1048576, 120, 4};
constexpr double kRequestTimeout = 1800;

const AppLogger& logger() {
    static const AppLogger shared("KokoroAneResourceDownloader");
    return shared;
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

Repo repoOf(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::mandarin: return Repo::kokoroAneZh;
    case KokoroAneVariant::japanese: return Repo::kokoroAneJa;
    default: return Repo::kokoroAne;
    }
}

std::string rootAddressText(const std::string& remotePath) {
    return ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(std::string(KokoroAneConstants::repositoryId)) +
           "/resolve/main/" + remotePath;
}

}  // namespace

network::URL rootAddress(const std::string& remotePath) {
    const auto text = rootAddressText(remotePath);
    const auto address = network::URL::parse(text);
    if (!address) throw ModelRegistry::Error(text);
    return *address;
}

std::vector<std::uint8_t> directFetch(const std::string& description, const std::string& remotePath,
                                      std::uint64_t maximumBytes) {
    const auto address = rootAddress(remotePath);
    logger().debug("Fetching " + description + " from " + network::withoutUserInfo(address.absoluteString()));
    network::HTTPRequest request;
    request.url = address;
    request.timeoutInterval = kRequestTimeout;
    auto [body, response] = hubSession().data(request, maximumBytes);
    const int status = response.statusCode == 0 ? -1 : response.statusCode;
    if (status < 200 || status > 299) throw AssetDownloader::Error::invalidResponse(description, status);
    return std::move(body);
}

namespace {

std::string cleanVoiceName(const std::string& name) {
    std::string clean;
    for (const char32_t c : unicode::codePoints(name))
        if (unicode::isLetter(c) || unicode::isNumber(c) || c == U'_') unicode::appendUTF8(clean, c);
    return clean;
}

std::string kilobytes(std::size_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace

fs::path modelsDirectory(const std::optional<fs::path>& directory) {
    return directory ? *directory : TtsCacheDirectory::modelsFolder();
}

fs::path repoDirectory(KokoroAneVariant variant, const std::optional<fs::path>& directory) {
    return modelsDirectory(directory) / folderName(repoOf(variant));
}

fs::path ensureModels(KokoroAneVariant variant, const std::optional<fs::path>& directory,
                      const DownloadProgressHandler& progressHandler) {
    const fs::path models = modelsDirectory(directory);
    const Repo repo = repoOf(variant);
    const fs::path repository = models / folderName(repo);
    KokoroAneModelCacheMigrationCoordinator::shared().migrateIfNeeded(repo, models, repository, progressHandler);
    bool complete = true;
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
    ModelHub::downloadRepo(repo, models, std::nullopt, {}, kDownloadConfig, progressHandler);
    return repository;
}

fs::path ensureVoicePack(const std::string& name, const fs::path& repoDirectory, KokoroAneVariant variant) {
    const std::string clean = cleanVoiceName(name);
    if (clean.empty()) throw KokoroAneError::downloadFailed("Invalid voice name: " + name);
    const bool subfolder = KokoroAneConstants::usesVoicesSubfolder(variant);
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
    try {
        binary = directFetch(clean + " voice pack", std::string(*subPath(repoOf(variant))) + "/" + relative,
                             KokoroAneVoicePack::byteCount + 1);
    } catch (const std::exception&) {
    }
    if (binary && binary->size() == KokoroAneVoicePack::byteCount) {
        foundation::writeFileAtomically(local, *binary);
        logger().info("Downloaded voice pack '" + clean + "' (" + kilobytes(binary->size()) + " KB)");
        return local;
    }
    if (subfolder) throw notFound();

    std::vector<std::uint8_t> converted;
    std::size_t jsonBytes = 0;
    try {
        const auto json = directFetch(clean + " voice pack (json)", "voices/" + clean + ".json",
                                      KokoroAneVoicePack::maximumJSONBytes);
        jsonBytes = json.size();
        converted = KokoroAneVoicePack::fromJSON({reinterpret_cast<const char*>(json.data()), json.size()}).floatBytes();
    } catch (const std::exception&) {
        throw notFound();
    }
    foundation::writeFileAtomically(local, converted);
    logger().info("Converted voice pack '" + clean + "' from voices/" + clean + ".json (" + kilobytes(jsonBytes) +
                  " KB → 510 KB)");
    return local;
}

fs::path ensureLexiconCache(const std::string& name, const std::optional<fs::path>& directory) {
    const fs::path folder = modelsDirectory(directory) / folderName(Repo::kokoro);
    fs::create_directories(folder);
    const auto local = ModelHub::pathInside(folder, name);
    if (!local) throw KokoroAneError::downloadFailed("Invalid lexicon file name: " + name);
    if (pathExists(*local)) return *local;
    const AssetDownloader::Descriptor descriptor{name, rootAddress(name), *local, true, AssetDownloader::writeData};
    return AssetDownloader::ensure(descriptor, hubSession(), logger());
}

std::optional<fs::path> ensureEnglishLexicon(const std::optional<fs::path>& directory) {
    try {
        return ensureLexiconCache(std::string(LexiconAssetCache::fileName), directory).parent_path();
    } catch (const std::exception& error) {
        logger().warning(std::string("English lexicon cache unavailable (") + error.what() + ") — " +
                         "falling back to BART G2P only");
        return std::nullopt;
    }
}

void ensureSharedG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler) {
    const fs::path models = modelsDirectory(directory);
    const fs::path folder = models / folderName(Repo::kokoro);
    bool complete = true;
    for (const char* name : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"})
        if (!pathExists(folder / name)) complete = false;
    if (complete) return;
    logger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    ModelHub::downloadRepo(Repo::kokoro, models, std::string("g2p-only"), {}, kDownloadConfig, progressHandler);
}

void ensureMultilingualG2P(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler) {
    const fs::path folder = modelsDirectory(directory) / folderName(Repo::kokoro);
    for (const std::string_view bundle : {ModelNames::MultilingualG2P::decoderFile, ModelNames::MultilingualG2P::encoderFile}) {
        const std::string name(bundle);
        bool complete = true;
        for (const char* file :
             {"coremldata.bin", "model.mil", "metadata.json", "weights/weight.bin", "analytics/coremldata.bin"})
            if (!pathExists(folder / name / file)) {
                complete = false;
                break;
            }
        if (complete) continue;
        logger().info("Downloading " + name + " from HuggingFace...");
        ModelHub::downloadModel(Repo::kokoro, name, folder, kDownloadConfig, progressHandler);
    }
}

}  // namespace velomir::KokoroAneResourceDownloader
