#pragma once
// The process-wide hub session and the hub token. The token travels only where it belongs:
// over HTTPS (or to this machine's loopback interface) and only to the public hub's host or
// the host of the configured base address; it is never logged.
#include "Platform/Network/HTTPSession.hpp"

#include <optional>
#include <string>

namespace velomir {

// Created once, at first use, with the proxies of ModelRegistry::proxyDictionary().
const network::HTTPSession& hubSession();

// $HF_TOKEN, else $HUGGING_FACE_HUB_TOKEN, else $HUGGINGFACEHUB_API_TOKEN; a set variable
// wins even when empty. Read anew at every call.
std::optional<std::string> hubToken();

// Whether a hub token may be sent to `url`.
bool tokenMayGoTo(const network::URL& url);

// Sets "Authorization: Bearer <token>" when there is a token and it may go to the request's
// address.
void authorizeHubRequest(network::HTTPRequest& request);

// A GET for `url` with the given idle limit, authorized as above.
network::HTTPRequest hubRequest(const network::URL& url, double timeout);

}  // namespace velomir
