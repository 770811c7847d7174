// The single-file fetch of the Pocket downloader: backfills and voices come one request each.
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

#include <tuple>

namespace velomir::PocketTtsResourceDownloader {

namespace {

// Larger than any pack file (a 24-layer voice is about 100 MB); a body past it is refused
// rather than held in memory.
constexpr std::uint64_t maximumBodyBytes = std::uint64_t{512} << 20;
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
    network::HTTPResponse response;
    try {
        std::tie(body, response) = hubSession().data(request, maximumBodyBytes);
    } catch (const foundation::Error& error) {
        if (error.code() != foundation::URLErrorCode::dataLengthExceedsMaximum) throw;
        throw PocketTTSError::downloadFailed(description + " is larger than " +
                                             std::to_string(maximumBodyBytes >> 20) + " MiB");
    }
    const int status = response.statusCode == 0 ? -1 : response.statusCode;
    if (status < 200 || status > 299) throw AssetDownloader::Error::invalidResponse(description, status);
    foundation::writeFileAtomically(destination, body);
    return body.size();
}

}  // namespace velomir::PocketTtsResourceDownloader
