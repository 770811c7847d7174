#pragma once
// Where the model hub is, which repository id and revision a request names, and through which
// proxies hub connections go. Addresses are joined from their parts unchanged (no
// percent-encoding) and then checked to parse as an address.
#include "Platform/Network/HTTPSession.hpp"
#include "Platform/Network/URL.hpp"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace velomir {

class ModelRegistry {
public:
    class Error : public std::runtime_error {
    public:
        // The only case: the joined text that does not parse as an address.
        explicit Error(std::string invalidURL);
        const std::string& invalidURL() const noexcept { return text_; }

    private:
        std::string text_;
    };

    static const char* const publicHubURL;

    // The override, else $REGISTRY_URL, else $MODEL_REGISTRY_URL (a set variable wins even when
    // empty), else the public hub. Read anew at every call; used as it stands.
    // A base held by this thread (see ScopedBaseURL) wins over all of these.
    static std::string baseURL();
    static void setBaseURL(std::string url);
    static void clearBaseURL();

    // What a base stands for: the hub its address names, or the public hub, whose place a mirror
    // of it takes (it holds the makers' own weights, which the package makes its sets of).
    enum class HubRole { byAddress, publicHub };
    // Whether the requests this thread builds go to the public hub or to a base held in its place
    // (ScopedBaseURL with HubRole::publicHub).
    static bool asksPublicHub();

    // Holds a base for the requests this thread builds while the object lives, without touching
    // the process-wide override, so concurrent downloads can each use their own hub. Worker
    // threads a download starts take the starting thread's base (threadBaseURL) with them.
    // Nothing means no base of the thread's own. Restores the previous one when destroyed.
    class ScopedBaseURL {
    public:
        explicit ScopedBaseURL(std::optional<std::string> url, HubRole role = HubRole::byAddress);
        ~ScopedBaseURL();
        ScopedBaseURL(const ScopedBaseURL&) = delete;
        ScopedBaseURL& operator=(const ScopedBaseURL&) = delete;

    private:
        std::optional<std::string> previous_;
        HubRole previousRole_;
    };
    static std::optional<std::string> threadBaseURL();

    // Keys: a repository id ("owner/name") or a leading part of ids ("owner").
    static std::map<std::string, std::string> repoIdOverrides();
    static void setRepoIdOverrides(std::map<std::string, std::string> table);
    static void setRepoIdOverride(const std::string& key, std::string value);
    static std::map<std::string, std::string> revisionOverrides();
    static void setRevisionOverrides(std::map<std::string, std::string> table);
    static void setRevisionOverride(const std::string& key, std::string value);

    static std::string resolveRepoId(const std::string& repoId);
    static std::string revision(const std::string& repoId, const std::string& defaultRevision);

    // Throw ModelRegistry::Error when the joined text does not parse.
    static network::URL resolveURL(const std::string& repoId, const std::string& path,
                                   const std::string& revision);
    static network::URL apiModelsURL(const std::string& repoId, const std::string& path);
    static network::URL apiDatasetsURL(const std::string& datasetId, const std::string& path);
    static network::URL datasetResolveURL(const std::string& datasetId, const std::string& path,
                                          const std::string& revision);
    static std::string datasetResolveBase(const std::string& datasetId,
                                          const std::string& revision);

    // From $https_proxy and $http_proxy; nothing when neither gives a usable proxy.
    static std::optional<network::SessionConfiguration> proxyDictionary();
    // One proxy value: usable when it parses with a host and an explicit port.
    static std::optional<network::ProxyEndpoint> proxySettings(const std::string& value,
                                                               const std::string& scheme);
};

}  // namespace velomir
