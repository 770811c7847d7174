/*
 * Makes front-end assets present below the models folder, looking on disk first and using the
 * network only for what is missing. Single files go through AssetDownloader and model bundles
 * through ModelHub, while directFetch returns a body and stores nothing. The functions share only
 * an immutable logger and configuration, so the files on disk are what carries over from one call
 * to the next.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneAssetDownloads.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

namespace velomir::KokoroAneResourceDownloader {

namespace fs = std::filesystem;

namespace {

// directFetch builds its own request and does not read downloadConfig(), so changing the 1800
// there does not change this one.
constexpr double kRequestTimeout = 1800;

const AppLogger& assetLogger() {
    static const AppLogger shared("KokoroAneResourceDownloader");
    return shared;
}

// Uses the overload that does not throw: a path that cannot be examined counts as missing and
// leads to a download attempt.
bool assetExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Gives "<base>/<repository id>/resolve/main/<remotePath>". The path is inserted as it stands, so
// rootAddress has to parse the result before use.
std::string rootAddressText(const std::string& remotePath) {
    return ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(std::string(KokoroAneConstants::repositoryId)) +
           "/resolve/main/" + remotePath;
}

}  // namespace

const DownloadConfig& downloadConfig() {
    static const DownloadConfig config{1800, 1048576, 120, 4};
    return config;
}

// A folder named by the caller is used as it is, without adding "Models"; callers append the
// repository's folder themselves.
fs::path modelsDirectory(const std::optional<fs::path>& directory) {
    return directory ? *directory : TtsCacheDirectory::modelsFolder();
}

network::URL rootAddress(const std::string& remotePath) {
    const auto text = rootAddressText(remotePath);
    const auto address = network::URL::parse(text);
    if (!address) throw ModelRegistry::Error(text);
    return *address;
}

std::vector<std::uint8_t> directFetch(const std::string& description, const std::string& remotePath,
                                      std::uint64_t maximumBytes) {
    const auto address = rootAddress(remotePath);
    // A user name or password within the address must not end up in the log.
    assetLogger().debug("Fetching " + description + " from " + network::withoutUserInfo(address.absoluteString()));
    network::HTTPRequest request;
    request.url = address;
    request.timeoutInterval = kRequestTimeout;
    auto [body, response] = hubSession().data(request, maximumBytes);
    // A status of 0 is reported as -1. Either would fail the range check: 204 passes, 404 is
    // thrown as 404, and 0 as -1.
    const int status = response.statusCode == 0 ? -1 : response.statusCode;
    if (status < 200 || status > 299) throw AssetDownloader::Error::invalidResponse(description, status);
    // `body` is a structured binding, which a plain return would copy; the explicit move avoids
    // copying the whole download.
    return std::move(body);
}

fs::path ensureLexiconCache(const std::string& name, const std::optional<fs::path>& directory) {
    const fs::path folder = modelsDirectory(directory) / folderName(Repo::kokoro);
    fs::create_directories(folder);
    // A name for which no path inside the folder results is refused here, before any request is
    // sent.
    const auto local = ModelHub::pathInside(folder, name);
    if (!local) throw KokoroAneError::downloadFailed("Invalid lexicon file name: " + name);
    // Presence is enough: the content of an existing file is not looked at, so replacing a lexicon
    // means deleting it first.
    if (assetExists(*local)) return *local;
    const AssetDownloader::Descriptor descriptor{name, rootAddress(name), *local, true, AssetDownloader::writeData};
    return AssetDownloader::ensure(descriptor, hubSession(), assetLogger());
}

std::optional<fs::path> ensureEnglishLexicon(const std::optional<fs::path>& directory) {
    // Catches every standard exception, including one from creating the folder, so that a caller
    // can carry on without the lexicon.
    try {
        return ensureLexiconCache(std::string(LexiconAssetCache::fileName), directory).parent_path();
    } catch (const std::exception& error) {
        assetLogger().warning(std::string("English lexicon cache unavailable (") + error.what() + ") — " +
                         "falling back to BART G2P only");
        return std::nullopt;
    }
}

void ensureSharedG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler) {
    const fs::path models = modelsDirectory(directory);
    const fs::path folder = models / folderName(Repo::kokoro);
    bool complete = true;
    // A bundle counts as present once its folder exists; its content is not examined, unlike in
    // ensureMultilingualG2P. One missing name is enough to request the whole set.
    for (const char* name : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"})
        if (!assetExists(folder / name)) complete = false;
    if (complete) return;
    assetLogger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    // Takes the models folder, whereas downloadModel further down is given the repository's own
    // folder.
    ModelHub::downloadRepo(Repo::kokoro, models, std::string("g2p-only"), {}, downloadConfig(), progressHandler);
}

void ensureMultilingualG2P(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler) {
    const fs::path folder = modelsDirectory(directory) / folderName(Repo::kokoro);
    // Bundles are judged one by one, so a complete decoder is skipped while a missing encoder is
    // fetched. If the decoder's download throws, the encoder is not attempted.
    for (const std::string_view bundle : {ModelNames::MultilingualG2P::decoderFile, ModelNames::MultilingualG2P::encoderFile}) {
        const std::string name(bundle);
        bool complete = true;
        // Checking single files finds a bundle whose folder exists but whose download stopped
        // halfway.
        for (const char* file :
             {"coremldata.bin", "model.mil", "metadata.json", "weights/weight.bin", "analytics/coremldata.bin"})
            if (!assetExists(folder / name / file)) {
                complete = false;
                break;
            }
        if (complete) continue;
        assetLogger().info("Downloading " + name + " from HuggingFace...");
        ModelHub::downloadModel(Repo::kokoro, name, folder, downloadConfig(), progressHandler);
    }
}

}  // namespace velomir::KokoroAneResourceDownloader
