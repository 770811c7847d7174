#pragma once
// The two exchanges with a local model server, over Platform/Network's HTTPSession: the model
// list (GET <base>/v1/models) and one streamed answer (POST <base>/v1/chat/completions). Neither
// follows a redirect (the text must not reach another server) nor uses a proxy. A cancelled
// answer stops at once and its connection is closed.
#include "Platform/FoundationModels/ChatCompletions.hpp"
#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Platform/Network/URL.hpp"

#include <optional>
#include <string>
#include <vector>

namespace foundation {
class CancellationToken;
}
namespace network {
class HTTPSession;
}

namespace foundationmodels {

// What GET /v1/models found.
struct ServerListing {
    enum class Outcome { models, noAnswer, notAModelServer };
    Outcome outcome = Outcome::noAnswer;
    std::vector<std::string> models;  // with `models`: the ids, maybe none
    // Otherwise what went wrong: "no model server answers at <base>" (no answer), or what the
    // server did ("answered HTTP 503: Loading model").
    std::string problem;
};

// Blocks for at most about `seconds` (connecting included).
ServerListing listModels(const network::HTTPSession& http, const network::URL& base, double seconds);

// Whether the server has a slot free for a request now (llama-server's GET
// <base>/slots?fail_on_no_slot=1): true when it answers 200, false when it answers 503 or not
// within `seconds` (its loop is still reading a prompt), nothing when it cannot tell (a server
// without the endpoint, or none at all).
std::optional<bool> hasIdleSlot(const network::HTTPSession& http, const network::URL& base, double seconds);
// Whether the server works on no request at all (llama-server's GET <base>/slots: no slot
// "is_processing"): false too when it does not answer within `seconds`, nothing when it cannot
// tell (no slot list, or none at all).
std::optional<bool> isIdle(const network::HTTPSession& http, const network::URL& base, double seconds);

// Blocks until the whole answer is there: its text, whether the server cut it at the request's
// max_tokens (finish reason "length") and its tokens as the server counted them. Throws
// foundation::CancellationError when `token` is cancelled first, LanguageModelError for
// everything else (no connection, an HTTP error, a reply not of the API's shape, an answer over
// the bound, nothing for `idleSeconds`).
Response streamAnswer(const network::HTTPSession& http, const network::URL& base, const chat::Request& request,
                         const foundation::CancellationToken& token, double idleSeconds);

}  // namespace foundationmodels
