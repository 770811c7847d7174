/*
 * Reads whole hub files into memory and throws on a bad reply before the caller sees any bytes.
 * ModelHub::fetchFile builds one request and passes it, with the hub session, to the free
 * fetchFile on each attempt; the free function sends it once and runs the reply checks.
 * fetchWithAuth uses the same request builder and session but goes without the retries and the
 * checks. Each entry point refuses offline mode before it touches the network.
 */
#include "Velomir/ModelHub/FileFetcher.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/ReplyChecks.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

namespace velomir {
namespace {

constexpr double kRequestTimeout = 1800;

const AppLogger& fileFetcherLogger() { return downloadLogger(); }

}  // namespace

std::vector<uint8_t> fetchFile(const std::string& path, const network::HTTPSession& session,
                               const network::HTTPRequest& request, uint64_t maximumBytes) {
    if (ModelHub::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + path + ")");
    auto [body, response] = session.data(request, maximumBytes);
    // The status is judged before the content, so an error page sent with a refusing status is
    // reported as that refusal and not as a bad file.
    throwIfRateLimited(response, "fetching " + path, RetryHint::read);
    throwIfRefused(response, body, path);
    if (auto type = htmlContentType(response))
        throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + *type);
    if (body.empty()) throw DownloadError::invalidArtifact(path, "empty file");
    if (looksLikeHTML(body))
        throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
    // body is a structured binding, which a plain return would copy; the move hands the vector
    // over.
    return std::move(body);
}

std::vector<uint8_t> ModelHub::fetchFile(const network::URL& address, const std::string& label,
                                         int attempts, double baseDelay, uint64_t maximumBytes) {
    if (offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + label + ")");
    network::HTTPRequest request = hubRequest(address, kRequestTimeout);
    return withRetryResult(label, attempts, baseDelay, fileFetcherLogger(), [&](int) {
        // The qualifier is needed: the plain name would find ModelHub::fetchFile, which hides the
        // outer function.
        return velomir::fetchFile(label, hubSession(), request, maximumBytes);
    });
}

std::pair<std::vector<uint8_t>, network::HTTPResponse> ModelHub::fetchWithAuth(
    const network::URL& address) {
    if (offlineMode())
        throw DownloadError::networkDisabled("fetchWithAuth(" + address.absoluteString() + ")");
    return hubSession().data(hubRequest(address, kRequestTimeout), kWholeFileLimit);
}

}  // namespace velomir
