/*
 * Decides which server, repository id and revision name a model's files, and builds the URLs from
 * them. The base is the thread's scoped one, else the process-wide override, else an environment
 * variable, else the public hub. Model ids pass through the override table on their way into a
 * URL; dataset ids do not. Process-wide values are copied out under one mutex, so matching and
 * parsing run without the lock, while the scoped base belongs to its thread and needs none.
 */
#include "Velomir/ModelHub/ModelRegistry.hpp"

#include "Velomir/Foundation/AppLogger.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace velomir {
namespace {

// The override and both tables; guarded so that readers on download threads never see a
// half-written value.
struct RegistryState {
    std::mutex mutex;
    std::optional<std::string> baseOverride;
    std::map<std::string, std::string> repoIds;
    std::map<std::string, std::string> revisions;
};

// A function-local static is built on first use, and the language makes that safe against
// concurrent first calls.
RegistryState& state() {
    static RegistryState value;
    return value;
}

// The base of the thread's ScopedBaseURL, when one lives, and what it stands for.
thread_local std::optional<std::string> threadBase;
// Consulted only while threadBase is set.
thread_local ModelRegistry::HubRole threadRole = ModelRegistry::HubRole::byAddress;

const AppLogger& modelRegistryLogger() {
    static const AppLogger value("ModelRegistry");
    return value;
}

// The longest key that equals `id` or is a leading part of it followed by "/".
std::optional<std::pair<std::string, std::string>> matchingOverride(
    const std::map<std::string, std::string>& table, const std::string& id) {
    std::vector<std::pair<std::string, std::string>> entries(table.begin(), table.end());
    // Longest key first, so the most specific entry wins: with keys "org" and "org/a", the id
    // "org/a/x" takes the second.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& entry : entries) {
        const std::string& key = entry.first;
        // The "/" after the key keeps matches on whole path parts: "org/a" matches "org/a/x" but
        // not "org/ab".
        if (id == key || (id.size() > key.size() && id.starts_with(key) && id[key.size()] == '/'))
            return entry;
    }
    return std::nullopt;
}

// Turns text that does not parse into ModelRegistry::Error, so the URL builders below throw and
// never return an empty result.
network::URL parsed(const std::string& text) {
    auto url = network::URL::parse(text);
    if (!url) throw ModelRegistry::Error(text);
    return *url;
}

}  // namespace

const char* const ModelRegistry::publicHubURL = "https://huggingface.co";

// The base class is initialized first, so the message is built before the text is moved into
// text_.
ModelRegistry::Error::Error(std::string invalidURL)
    : std::runtime_error("Invalid URL construction: " + invalidURL), text_(std::move(invalidURL)) {}

std::string ModelRegistry::baseURL() {
    if (threadBase) return *threadBase;
    {
        // The block ends the lock before the environment is read; the returned string is copied
        // while the lock is still held.
        std::lock_guard lock(state().mutex);
        if (state().baseOverride) return *state().baseOverride;
    }
    for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL"})
        if (const char* value = std::getenv(name)) return value;
    return publicHubURL;
}

// True also for a scoped base with another address, when its role says that it stands for the
// public hub. Otherwise the address decides, and trailing slashes do not count.
bool ModelRegistry::asksPublicHub() {
    if (threadBase && threadRole == HubRole::publicHub) return true;
    std::string base = baseURL();
    while (base.ends_with('/')) base.pop_back();
    return base == publicHubURL;
}

// The initializers save the outer base and role before the body replaces them, so scopes can nest.
// Passing nullopt hides an outer base, and baseURL() then goes on to the override and the
// environment.
ModelRegistry::ScopedBaseURL::ScopedBaseURL(std::optional<std::string> url, HubRole role)
    : previous_(std::move(threadBase)), previousRole_(threadRole) {
    threadBase = std::move(url);
    threadRole = role;
}

// Restores what the constructor saved. Scopes must therefore end in reverse order, on the thread
// that created them.
ModelRegistry::ScopedBaseURL::~ScopedBaseURL() {
    threadBase = std::move(previous_);
    threadRole = previousRole_;
}

std::optional<std::string> ModelRegistry::threadBaseURL() { return threadBase; }

void ModelRegistry::setBaseURL(std::string url) {
    std::lock_guard lock(state().mutex);
    state().baseOverride = std::move(url);
}

void ModelRegistry::clearBaseURL() {
    std::lock_guard lock(state().mutex);
    state().baseOverride.reset();
}

// Returns a copy, so changing the result does not touch the registry.
std::map<std::string, std::string> ModelRegistry::repoIdOverrides() {
    std::lock_guard lock(state().mutex);
    return state().repoIds;
}

// Replaces the whole table, whereas setRepoIdOverride adds or replaces a single key.
void ModelRegistry::setRepoIdOverrides(std::map<std::string, std::string> table) {
    std::lock_guard lock(state().mutex);
    state().repoIds = std::move(table);
}

void ModelRegistry::setRepoIdOverride(const std::string& key, std::string value) {
    std::lock_guard lock(state().mutex);
    state().repoIds[key] = std::move(value);
}

std::map<std::string, std::string> ModelRegistry::revisionOverrides() {
    std::lock_guard lock(state().mutex);
    return state().revisions;
}

void ModelRegistry::setRevisionOverrides(std::map<std::string, std::string> table) {
    std::lock_guard lock(state().mutex);
    state().revisions = std::move(table);
}

void ModelRegistry::setRevisionOverride(const std::string& key, std::string value) {
    std::lock_guard lock(state().mutex);
    state().revisions[key] = std::move(value);
}

// Replaces only the matched leading part and keeps the rest: with "org" mapped to "mirror",
// "org/a" becomes "mirror/a". The result is not looked up again.
std::string ModelRegistry::resolveRepoId(const std::string& repoId) {
    auto match = matchingOverride(repoIdOverrides(), repoId);
    if (!match) return repoId;
    return match->second + repoId.substr(match->first.size());
}

// Here the entry's value is the whole answer, and nothing of the id is appended. The key is
// matched against the id as passed in, before any id override.
std::string ModelRegistry::revision(const std::string& repoId,
                                    const std::string& defaultRevision) {
    auto match = matchingOverride(revisionOverrides(), repoId);
    return match ? match->second : defaultRevision;
}

// Uses the revision it is given and does not consult the revision table; a caller that wants
// overrides asks revision() first.
network::URL ModelRegistry::resolveURL(const std::string& repoId, const std::string& path,
                                       const std::string& revision) {
    return parsed(baseURL() + "/" + resolveRepoId(repoId) + "/resolve/" + revision + "/" + path);
}

network::URL ModelRegistry::apiModelsURL(const std::string& repoId, const std::string& path) {
    return parsed(baseURL() + "/api/models/" + resolveRepoId(repoId) + "/" + path);
}

network::URL ModelRegistry::apiDatasetsURL(const std::string& datasetId,
                                           const std::string& path) {
    return parsed(baseURL() + "/api/datasets/" + datasetId + "/" + path);
}

network::URL ModelRegistry::datasetResolveURL(const std::string& datasetId,
                                              const std::string& path,
                                              const std::string& revision) {
    return parsed(datasetResolveBase(datasetId, revision) + "/" + path);
}

std::string ModelRegistry::datasetResolveBase(const std::string& datasetId,
                                              const std::string& revision) {
    return baseURL() + "/datasets/" + datasetId + "/resolve/" + revision;
}

// Each variable is judged on its own, so one bad value does not discard the other proxy. With no
// usable value the result is nullopt, not an empty configuration.
std::optional<network::SessionConfiguration> ModelRegistry::proxyDictionary() {
    network::SessionConfiguration configuration;
    if (const char* value = std::getenv("https_proxy"))
        configuration.httpsProxy = proxySettings(value, "HTTPS");
    if (const char* value = std::getenv("http_proxy"))
        configuration.httpProxy = proxySettings(value, "HTTP");
    if (!configuration.httpsProxy && !configuration.httpProxy) return std::nullopt;
    return configuration;
}

std::optional<network::ProxyEndpoint> ModelRegistry::proxySettings(const std::string& value,
                                                                   const std::string& scheme) {
    auto url = network::URL::parse(value);
    // Both host and port are required, and only these two are passed on; anything less is logged
    // as a warning and ignored.
    if (url && !url->host().empty() && url->port()) {
        modelRegistryLogger().info("Configured " + scheme + " proxy: " + url->host() + ":" +
                      std::to_string(*url->port()));
        return network::ProxyEndpoint{url->host(), *url->port()};
    }
    // The value may carry a proxy password; it never reaches the log.
    modelRegistryLogger().warning("Invalid " + scheme + " proxy URL: " + network::withoutUserInfo(value));
    return std::nullopt;
}

}  // namespace velomir
