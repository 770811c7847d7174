/*
 * Builds HTTP requests to a model server, runs each one to its end with a blocking perform call,
 * and turns status, body and transport errors into a result for the caller. Nothing is kept
 * between calls; handlers capture locals of the calling function and fill them while perform runs.
 * The three probes catch transport errors and report them as values, while the answer request
 * throws. That request decides from the response head whether the bytes go to a stream reader or
 * into a plain document, and judges the outcome only once the transfer is over.
 */
#include "Platform/FoundationModels/LocalServerRequests.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Network/HTTPSession.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace foundationmodels {
namespace {

namespace Code = foundation::URLErrorCode;

network::HTTPRequest requestTo(const network::URL& base, const char* path, double seconds) {
    network::HTTPRequest request;
    // The path is appended to the text of base, so a path already in base stays in front of it.
    // The dereference relies on the joined text parsing as a URL.
    request.url = *network::URL::parse(base.absoluteString() + path);
    request.timeoutInterval = seconds;
    request.followsRedirects = false;
    return request;
}

// Compares only the first 17 characters, so "text/event-stream; charset=utf-8" matches too. A
// missing header becomes an empty string and gives false.
bool isEventStream(const network::HTTPResponse& response) {
    auto type = response.headers.value("Content-Type").value_or("");
    constexpr std::string_view wanted = "text/event-stream";
    return type.size() >= wanted.size() && foundation::equalsIgnoringAsciiCase(type.substr(0, wanted.size()), wanted);
}

// Why a transfer found no server, in a few words.
std::string unanswered(const foundation::Error& error, const network::URL& base) {
    if (error.code() == Code::cannotConnectToHost) return "no model server answers at " + base.absoluteString();
    if (error.code() == Code::timedOut) return "the model server at " + base.absoluteString() + " did not answer in time";
    return "no model server answers at " + base.absoluteString() + " (" + error.what() + ")";
}

Response responseOf(std::string answer, const chat::Ending& ending) {
    return {std::move(answer), ending.finishReason == "length", ending.completionTokens};
}

}  // namespace

ServerListing listModels(const network::HTTPSession& http, const network::URL& base, double seconds) {
    network::HTTPRequest request = requestTo(base, "/v1/models", seconds);
    request.headers.set("Accept", "application/json");
    request.maximumBodyLength = chat::kLargestListing;
    std::string body;
    network::HTTPSession::Handlers handlers;
    handlers.onData = [&](const char* bytes, size_t length) {
        body.append(bytes, length);
        return true;
    };
    network::HTTPResponse response;
    try {
        response = http.perform(request, handlers, foundation::CancellationToken());
    } catch (const foundation::Error& error) {
        // An oversized body means that something did answer, so this is kept apart from the
        // noAnswer outcome below.
        if (error.code() == Code::dataLengthExceedsMaximum)
            return {ServerListing::Outcome::notAModelServer, {}, "sent a model list over 1 MiB"};
        return {ServerListing::Outcome::noAnswer, {}, unanswered(error, base)};
    }
    if (response.statusCode != 200)
        return {ServerListing::Outcome::notAModelServer, {}, "answered " + chat::describeErrorReply(response.statusCode, body)};
    try {
        // A list without ids is still the models outcome; only a body that modelIDs rejects with
        // LanguageModelError reaches the catch.
        return {ServerListing::Outcome::models, chat::modelIDs(body), {}};
    } catch (const LanguageModelError&) {
        return {ServerListing::Outcome::notAModelServer, {}, "sent no model list (" + chat::excerpt(body) + ")"};
    }
}

// The result has three states, and an optional holding false still converts to true, so test
// has_value() before reading the answer.
std::optional<bool> hasIdleSlot(const network::HTTPSession& http, const network::URL& base, double seconds) {
    network::HTTPRequest request = requestTo(base, "/slots?fail_on_no_slot=1", seconds);
    request.headers.set("Accept", "application/json");
    request.maximumBodyLength = chat::kLargestListing;
    network::HTTPSession::Handlers handlers;
    // The body is dropped because the status alone decides; returning true lets the transfer run
    // on.
    handlers.onData = [](const char*, size_t) { return true; };
    try {
        const network::HTTPResponse response = http.perform(request, handlers, foundation::CancellationToken());
        if (response.statusCode == 200) return true;
        if (response.statusCode == 503) return false;
        return std::nullopt;
    } catch (const foundation::Error& error) {
        if (error.code() == Code::timedOut) return false;
        return std::nullopt;
    }
}

std::optional<bool> isIdle(const network::HTTPSession& http, const network::URL& base, double seconds) {
    network::HTTPRequest request = requestTo(base, "/slots", seconds);
    request.headers.set("Accept", "application/json");
    request.maximumBodyLength = chat::kLargestListing;
    std::string body;
    network::HTTPSession::Handlers handlers;
    handlers.onData = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    try {
        const network::HTTPResponse response = http.perform(request, handlers, foundation::CancellationToken());
        if (response.statusCode != 200) return std::nullopt;
    } catch (const foundation::Error& error) {
        if (error.code() == Code::timedOut) return false;
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON yields a discarded value, which is no array and
    // so ends as nullopt on the next line.
    const auto slots = nlohmann::json::parse(body, nullptr, false);
    // none_of is true for an empty range, so without this check a server listing no slots would
    // count as idle.
    if (!slots.is_array() || slots.empty()) return std::nullopt;
    // Every slot is checked before any is read: operator[] on a const object needs the key to
    // exist, and get<bool>() throws on another type.
    for (const auto& slot : slots)
        if (!slot.is_object() || !slot.contains("is_processing") || !slot["is_processing"].is_boolean()) return std::nullopt;
    // One busy slot is enough: flags false, true give false; false, false give true.
    return std::none_of(slots.begin(), slots.end(), [](const nlohmann::json& slot) { return slot["is_processing"].get<bool>(); });
}

Response streamAnswer(const network::HTTPSession& http, const network::URL& base, const chat::Request& chatRequest,
                         const foundation::CancellationToken& token, double idleSeconds) {
    network::HTTPRequest request = requestTo(base, "/v1/chat/completions", idleSeconds);
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", "text/event-stream");
    request.body = chat::requestBody(chatRequest);
    request.maximumBodyLength = chat::kLargestStream;

    // Stays 0 until a response head arrives, which is how the catch below tells no answer at all
    // from a reply that broke off.
    int status = 0;
    bool streamed = false;
    std::string document;  // a reply that is not a stream: an error body, or a whole answer
    bool documentCut = false;
    chat::StreamReader reader;
    bool done = false;
    // Holds what the reader threw, so that the exception does not pass through perform and can be
    // rethrown with its own type afterwards.
    std::exception_ptr failure;
    network::HTTPSession::Handlers handlers;
    handlers.onResponse = [&](const network::HTTPResponse& response) {
        status = response.statusCode;
        // An error status is never treated as a stream, whatever its content type, so its body
        // lands in document for the error message.
        streamed = status == 200 && isEventStream(response);
        return true;
    };
    handlers.onData = [&](const char* bytes, size_t length) {
        if (!streamed) {
            // The assignment sets the flag and its negation returns false, which stops the
            // transfer. The check precedes the append, so document never grows past the bound.
            if (document.size() + length > chat::kLargestListing) return !(documentCut = true);
            document.append(bytes, length);
            return true;
        }
        try {
            if (!reader.feed({bytes, length})) return !(done = true);  // [DONE]: nothing more is read
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
        return true;
    };

    try {
        http.perform(request, handlers, token);
    } catch (const foundation::Error& error) {
        // Comes first because the transport error is then only the consequence of the handler
        // having stopped the transfer.
        if (failure) std::rethrow_exception(failure);
        // Both conditions are needed: a cancelled transfer whose token was not cancelled is no
        // cancellation by the caller and goes on to the checks below.
        if (error.code() == Code::cancelled && token.isCancelled()) throw foundation::CancellationError();
        if (error.code() == Code::dataLengthExceedsMaximum)
            throw LanguageModelError("The model server's reply is over " +
                                     std::to_string(chat::kLargestStream / 1024 / 1024) + " MiB.");
        // A timeout no longer matters once the end marker was read or the document was cut. The
        // cast drops fractions, so 2.5 is reported as 2 s.
        if (!done && !documentCut && error.code() == Code::timedOut)
            throw LanguageModelError("The model server at " + base.absoluteString() + " sent nothing for " +
                                     std::to_string(static_cast<long>(idleSeconds)) + " s.");
        // A reply cut short is judged below by what came of it.
        if (status == 0) throw LanguageModelError("No answer: " + unanswered(error, base) + ".");
    }
    // Checked before documentCut, so an oversized error body is still reported by its status, with
    // the part that was kept.
    if (status != 200)
        throw LanguageModelError("The model server at " + base.absoluteString() + " answered " +
                                 chat::describeErrorReply(status, document) + ".");
    if (!streamed) {
        if (documentCut) throw LanguageModelError("The model server's reply is over 1 MiB.");
        // A 200 reply that is not an event stream is read as one whole answer.
        return responseOf(chat::answerOfDocument(document), chat::endingOfDocument(document));
    }
    // Also reached when a stream broke off before its end marker; finish() then has to judge what
    // had arrived.
    std::string answer = reader.finish();
    return responseOf(std::move(answer), reader.ending());
}

}  // namespace foundationmodels
