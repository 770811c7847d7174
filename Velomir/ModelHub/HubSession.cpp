/*
 * Builds the GET requests for the hub: hubRequest caps the idle limit, then authorizeHubRequest
 * adds the token if tokenMayGoTo accepts the address. The silence limit is shared by the process
 * and read once per request, so a change affects only requests built later.
 */
#include "Velomir/ModelHub/HubSession.hpp"

#include "Velomir/ModelHub/ModelRegistry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace velomir {

const network::HTTPSession& hubSession() {
    static const network::HTTPSession session(
        ModelRegistry::proxyDictionary().value_or(network::SessionConfiguration{}));
    return session;
}

std::optional<std::string> hubToken() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

bool tokenMayGoTo(const network::URL& url) {
    if (url.scheme() != "https" && !(url.scheme() == "http" && url.isLoopback())) return false;
    auto hostOf = [](const std::string& text) {
        auto parsed = network::URL::parse(text);
        return parsed ? parsed->host() : std::string();
    };
    const std::string& host = url.host();
    // hostOf gives "" for an address that does not parse, so without the first test an empty host
    // would match it.
    return !host.empty() &&
           (host == hostOf(ModelRegistry::publicHubURL) || host == hostOf(ModelRegistry::baseURL()));
}

void authorizeHubRequest(network::HTTPRequest& request) {
    auto token = hubToken();
    if (token && tokenMayGoTo(request.url))
        request.headers.set("Authorization", "Bearer " + *token);
}

namespace {
std::atomic<double> silenceLimit{kHubSilenceLimit};
}  // namespace

double hubSilenceLimit() { return silenceLimit.load(); }
void setHubSilenceLimit(double seconds) { silenceLimit.store(seconds > 0 ? seconds : kHubSilenceLimit); }

network::HTTPRequest hubRequest(const network::URL& url, double timeout) {
    const double silence = hubSilenceLimit();
    // A listing page asks for 1800 s and gets 10 with the default limit; a timeout of 0 gets the
    // limit itself.
    network::HTTPRequest request{url, {}, timeout > 0 ? std::min(timeout, silence) : silence};
    authorizeHubRequest(request);
    return request;
}

}  // namespace velomir
