#pragma once
// Blocking HTTP transfers over libcurl with streamed bodies. A transfer can be cancelled from
// any thread through a cancellation token, stops after its idle limit, follows redirects (an
// "Authorization" header never goes to another host, port or scheme) and uses the session's
// proxy for the request's scheme only; the process environment's proxy variables are not read
// here (callers decide which proxies apply). Every reply body is bounded by the request's
// `maximumBodyLength`.
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Network/HTTPMessage.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace network {

struct ProxyEndpoint {
    std::string host;
    int port = 0;
    bool operator==(const ProxyEndpoint&) const = default;
};

struct SessionConfiguration {
    std::optional<ProxyEndpoint> httpsProxy;  // for https:// requests
    std::optional<ProxyEndpoint> httpProxy;   // for http:// requests
    bool operator==(const SessionConfiguration&) const = default;
};

class HTTPSession {
public:
    struct Handlers {
        // The final reply's status and headers, before any of its body. Return false to
        // call the transfer off.
        std::function<bool(const HTTPResponse&)> onResponse;
        // One chunk of the final reply's body. Return false to call the transfer off.
        std::function<bool(const char* bytes, size_t length)> onData;
    };

    explicit HTTPSession(SessionConfiguration configuration = {});
    const SessionConfiguration& configuration() const noexcept { return configuration_; }

    // Runs one request (a GET, or a POST of the request's body) to its end and returns the
    // final reply: the streamed read, whose body goes to `onData` chunk by chunk as it arrives.
    // Throws foundation::Error of the URL domain on transport failures, its text ending with the
    // host and the path asked for ("The request timed out. (huggingface.co/nvidia/x/resolve/main/
    // model.safetensors)"; no user information, no query); a transfer called off by
    // `cancellation` or by a handler fails with URLErrorCode::cancelled, and one whose body
    // passes the request's `maximumBodyLength` with URLErrorCode::dataLengthExceedsMaximum (no
    // chunk past the limit is delivered).
    HTTPResponse perform(const HTTPRequest& request, const Handlers& handlers,
                         const foundation::CancellationToken& cancellation) const;

    // The whole body and the reply, under the current thread's cancellation token. The body
    // is held in memory, so every such read names its limit: `maximumLength` bytes (it
    // replaces the request's own).
    std::pair<std::vector<uint8_t>, HTTPResponse> data(const HTTPRequest& request,
                                                       uint64_t maximumLength) const;

private:
    HTTPResponse transfer(const HTTPRequest& request, const Handlers& handlers,
                          const foundation::CancellationToken& cancellation) const;

    SessionConfiguration configuration_;
};

}  // namespace network
