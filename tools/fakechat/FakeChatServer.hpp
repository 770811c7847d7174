#pragma once
// A stand-in local model server for tests, in the test's own process, on 127.0.0.1 at a port the
// system picks. It answers GET /v1/models and POST /v1/chat/completions as its responder says,
// with replies made the way llama-server and Ollama send them: a model list, an answer streamed
// as server-sent events in chunked transfer (cut into pieces at any byte, inside UTF-8
// sequences too), an error body, a stall. Every request is recorded with its body, and so is
// the moment its client closed the connection while a reply was still going.
//
// With `Limits::slots` it serves chat requests the way a llama-server with that many slots does,
// a reply's `reading` standing for the time its prompt takes.
//
// It is bounded: it takes at most `Limits::connections` connections, reads at most 1 MiB of a
// request, holds a stalled reply for at most `Limits::seconds`, and stops by itself after that
// long (or when it is destroyed). Every reply closes its connection.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fakechat {

struct Request {
    std::string method, path, body;
};

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // more headers ("Location")
    std::vector<std::string> pieces;  // the body, written piece after piece as chunks
    double pause = 0;                 // seconds between two pieces
    bool stall = false;               // after the pieces, nothing more until the client goes
    // Seconds the server reads the prompt before it sends anything, holding its slot: a client
    // that hangs up meanwhile is noted at once, but the reading goes on to its end (as
    // llama-server's does), and only then is the slot free and nothing sent.
    double reading = 0;

    static Reply json(int status, std::string body);
    // The model lists as llama-server gives one (its one model) and Ollama gives several.
    static Reply llamaModels(const std::string& id);
    static Reply ollamaModels(const std::vector<std::string>& ids);
    // `answer` streamed as llama-server streams it (a role chunk, the text a few characters per
    // chunk, a finish chunk with usage and timings, `data: [DONE]`) or as Ollama does, the whole
    // body sent in pieces of `bytes` bytes.
    static Reply llamaStream(const std::string& answer, size_t bytes = 7);
    // What llama-server streams for `request` when its model would write `text`: the text cut
    // before the first of the request's "stop" strings (finish_reason "stop") or after its
    // "max_tokens" tokens (finish_reason "length"), whichever comes first, with usage counting
    // the tokens generated. A token here is three characters.
    static Reply llamaGeneration(const Request& request, const std::string& text, size_t bytes = 7);
    static Reply ollamaStream(const std::string& answer, size_t bytes = 7);
    // A stream that begins (the role chunk) and then stalls.
    static Reply stalledStream();
    // The events of a stream given as they are, cut into pieces of `bytes` bytes.
    static Reply events(const std::string& body, size_t bytes = 7);
};

// The content of the request's system and user messages ("" when missing).
std::string systemMessage(const Request& request);
std::string userMessage(const Request& request);

// An address on 127.0.0.1 where nothing listens (a port the system gave out and took back).
std::string refusingAddress();

using Responder = std::function<Reply(const Request&)>;

struct Limits {
    size_t connections = 200;
    double seconds = 60;
    // With slots, chat requests are served at most this many at a time, the others waiting in
    // order, and the server answers llama-server's slot list itself (GET /slots: each slot's
    // "is_processing"; with "?fail_on_no_slot=1", HTTP 503 "no slot available" while none is free).
    size_t slots = 0;
};

class FakeChatServer {
public:
    explicit FakeChatServer(Responder responder, Limits limits = {});
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    std::string baseURL() const;  // "http://127.0.0.1:<port>"
    std::vector<Request> requests() const;
    // Waits until `count` requests have come in, or `seconds` passed; true when they have.
    bool waitForRequests(size_t count, double seconds) const;
    // Waits until the client of request `index` (from 0) closed its connection before its reply
    // was over, or `seconds` passed; true when it has.
    bool waitForClose(size_t index, double seconds) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fakechat
