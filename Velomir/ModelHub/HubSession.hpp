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

// The longest a hub reply may send nothing, neither its answer nor more of its body, before its
// request gives way (as the hub's own client waits): a mirror that falls silent costs the four
// tries of a file (ModelHub::withRetry) 10 s each, so the next source is asked within a minute.
// A request's own idle limit may only be shorter. Tests shorten it; 0 or less puts 10 s back.
inline constexpr double kHubSilenceLimit = 10;
double hubSilenceLimit();
void setHubSilenceLimit(double seconds);

// A GET for `url` with the given idle limit (0: none of its own), never longer than the silence
// limit, authorized as above.
network::HTTPRequest hubRequest(const network::URL& url, double timeout);

}  // namespace velomir
