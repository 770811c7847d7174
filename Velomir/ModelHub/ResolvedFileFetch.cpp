/*
 * Builds the resolve address of one repository file, requests it through the shared hub session
 * and writes the body to the destination. The steps run in a strict order, so a bad address, a
 * transport error or a refused reply throws before the destination is touched.
 */
#include "Velomir/ModelHub/ResolvedFileFetch.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"

#include <tuple>

namespace velomir::ModelHub {

namespace {
constexpr double requestTimeout = 1800;
}

std::size_t fetchResolvedFile(Repo repo, const std::string& repoPath, const std::filesystem::path& destination,
                              const std::string& description, const AppLogger& logger, std::uint64_t maximumBodyBytes) {
    const std::string text =
        ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(rawValue(repo)) + "/resolve/main/" + repoPath;
    const auto address = network::URL::parse(text);
    if (!address) throw ModelRegistry::Error(text);
    // A configured base URL may carry a user name and password, so they are stripped before the
    // address reaches the log.
    logger.debug("Fetching " + description + " from " + network::withoutUserInfo(address->absoluteString()));

    network::HTTPRequest request;  // plain: the hub token is not sent for these files
    request.url = *address;
    request.timeoutInterval = requestTimeout;
    std::vector<std::uint8_t> body;
    network::HTTPResponse response;
    std::tie(body, response) = hubSession().data(request, maximumBodyBytes);
    const int status = response.statusCode == 0 ? -1 : response.statusCode;
    if (status < 200 || status > 299) throw AssetDownloader::Error::invalidResponse(description, status);
    // Reached on 2xx alone, so an error page cannot replace an existing file.
    foundation::writeFileAtomically(destination, body);
    return body.size();
}

}  // namespace velomir::ModelHub
