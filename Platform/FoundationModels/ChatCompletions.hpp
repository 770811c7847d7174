#pragma once
// The OpenAI-compatible chat API as local model servers speak it (llama.cpp's llama-server,
// Ollama, LM Studio, vLLM): the body of a chat completion request, the model list of
// GET /v1/models, error bodies, and the reader of a streamed answer: server-sent events whose
// `data:` lines carry `choices[0].delta.content`, ended by `data: [DONE]`. Everything read is
// bounded in size, and whatever does not have the API's shape is a LanguageModelError that
// names what came back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundationmodels::chat {

// The largest answer taken, in bytes of text.
inline constexpr size_t kLargestAnswer = 64 * 1024;
// The largest streamed reply, envelopes of every chunk included, and the longest line in it.
inline constexpr size_t kLargestStream = 8 * 1024 * 1024;
inline constexpr size_t kLongestLine = 1024 * 1024;
// The largest model list and error body read.
inline constexpr size_t kLargestListing = 1024 * 1024;

struct Request {
    std::string model;
    std::string instructions;  // the system message
    std::string prompt;        // the user message
    double temperature = 0;
    std::optional<int> maxTokens;   // none: the server's own limit
    std::vector<std::string> stop;  // the server ends the answer before the first of these
};

// How a reply said its answer ended: the finish reason ("stop", "length", ...; empty when it
// gave none) and the answer's tokens as the server counted them ("usage", or llama-server's
// "timings" when usage was not asked for).
struct Ending {
    std::string finishReason;
    std::optional<int> completionTokens;
    bool operator==(const Ending&) const = default;
};

// The JSON body of POST /v1/chat/completions, streamed.
std::string requestBody(const Request& request);

// The ids of the "data" list of a GET /v1/models reply, in order (none for an empty or null
// list). Throws LanguageModelError when the body is not such a list.
std::vector<std::string> modelIDs(std::string_view body);

// What an HTTP error reply says: "HTTP 503: Loading model" with the message of an API error
// body, else "HTTP 404" and an excerpt of the body.
std::string describeErrorReply(int status, std::string_view body);

// A short printable excerpt of bytes that came back, for messages: at most 80 characters,
// control characters shown as blanks, "(nothing)" for no bytes.
std::string excerpt(std::string_view bytes);

// Reads a streamed answer as it arrives, in pieces cut anywhere (inside a line, a JSON text or
// a UTF-8 sequence). Lines end with LF, CRLF or CR; comment lines (": ping") and fields other
// than data are skipped; an event's data lines are joined by line feeds.
class StreamReader {
public:
    // Takes the next bytes; false once the stream has said [DONE] (later bytes are not read).
    // Throws LanguageModelError on an error event (`data: {"error": ...}` or llama-server's
    // older `error: {...}` line), a data line that is not a chunk of the API, or a reply beyond
    // the bounds.
    bool feed(std::string_view bytes);
    // At the end of the reply: the answer. Throws LanguageModelError when the stream ended before
    // [DONE] or a finish reason, or ended inside an event.
    std::string finish();
    // What the stream said of its end, as far as it has been read.
    const Ending& ending() const { return ending_; }

private:
    void takeLine(std::string_view line);
    void dispatch();

    std::string line_;   // a line not yet ended
    std::string data_;   // the data lines of the event being read
    bool hasData_ = false;
    bool errorEvent_ = false;
    bool afterCarriageReturn_ = false;
    std::string answer_;
    size_t received_ = 0;
    bool done_ = false;
    Ending ending_;
};

// The answer of a reply that came as one JSON document instead of a stream (a server that does
// not stream): `choices[0].message.content`. Throws LanguageModelError for an API error body or
// any other shape.
std::string answerOfDocument(std::string_view body);
// What such a document says of its answer's end (nothing for a body of another shape).
Ending endingOfDocument(std::string_view body);

}  // namespace foundationmodels::chat
