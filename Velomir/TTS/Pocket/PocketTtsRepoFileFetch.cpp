// The single-file fetch of the Pocket downloader: backfills and voices come one request each.
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

namespace velomir::PocketTtsResourceDownloader {

namespace {

// Larger than any pack file (a 24-layer voice is about 100 MB); a body past it is refused
// rather than held in memory.
constexpr std::size_t maximumBodyBytes = std::size_t{512} << 20;
constexpr double requestTimeout = 1800;

const AppLogger& pocketTtsRepoFileFetchLogger() {
    static const AppLogger shared("PocketTtsResourceDownloader");
    return shared;
}

}  // namespace

std::size_t fetchRepoFile(const std::string& repoPath, const std::filesystem::path& destination,
                          const std::string& description) {
    const std::string text = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(rawValue(Repo::pocketTts)) +
                             "/resolve/main/" + repoPath;
    const auto address = network::URL::parse(text);
    if (!address) throw ModelRegistry::Error(text);
    pocketTtsRepoFileFetchLogger().debug("Fetching " + description + " from " + network::withoutUserInfo(address->absoluteString()));

    network::HTTPRequest request;  // plain: the hub token is not sent for these files
    request.url = *address;
    request.timeoutInterval = requestTimeout;
    std::vector<std::uint8_t> body;
    bool tooLarge = false;
    network::HTTPSession::Handlers handlers;
    handlers.onData = [&](const char* bytes, std::size_t length) {
        if (body.size() + length > maximumBodyBytes) return !(tooLarge = true);
        body.insert(body.end(), bytes, bytes + length);
        return true;
    };
    network::HTTPResponse response;
    try {
        response = hubSession().perform(request, handlers, foundation::CancellationToken::current());
    } catch (const std::exception&) {
        if (!tooLarge) throw;
    }
    if (tooLarge)
        throw PocketTTSError::downloadFailed(description + " is larger than " +
                                             std::to_string(maximumBodyBytes >> 20) + " MiB");
    const int status = response.statusCode == 0 ? -1 : response.statusCode;
    if (status < 200 || status > 299) throw AssetDownloader::Error::invalidResponse(description, status);
    foundation::writeFileAtomically(destination, body);
    return body.size();
}

}  // namespace velomir::PocketTtsResourceDownloader
