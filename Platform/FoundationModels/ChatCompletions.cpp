/*
 * Writes the body of a streamed chat request and turns what a server sends back into model ids, an
 * answer, an ending or a LanguageModelError. JSON text goes through one bounded parse, and the
 * callers check each level before they read it. A streamed reply flows from feed() to takeLine(),
 * which gathers an event's fields, and at a blank line on to dispatch(), which adds text to the
 * answer and notes the ending. finish() comes last: it handles what had no line end and decides
 * whether the reply was complete.
 */
#include "Platform/FoundationModels/ChatCompletions.hpp"

#include "Platform/FoundationModels/LanguageModel.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <utility>

namespace foundationmodels::chat {
namespace {

using nlohmann::json;

// Replies are other programs' output: nesting is bounded during the parse, before any walk.
constexpr int kDeepestNesting = 32;

// The outermost value is at depth 0, so 32 levels pass and the 33rd opening bracket throws out of
// the parse. The catch turns that into nullopt too, so callers treat text nested too deeply just
// like text that is not JSON.
std::optional<json> parsed(std::string_view text) {
    try {
        return json::parse(text, [](int depth, json::parse_event_t event, json&) {
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= kDeepestNesting)
                throw LanguageModelError("nested too deeply");
            return true;
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The message of an API error value: {"message": "..."} or a bare text.
std::optional<std::string> errorMessage(const json& error) {
    if (error.is_string()) return error.get<std::string>();
    if (error.is_object()) {
        if (auto message = error.find("message"); message != error.end() && message->is_string())
            return message->get<std::string>();
        return excerpt(error.dump());
    }
    return std::nullopt;
}

// The error carried by a parsed reply, if it is one.
std::optional<std::string> carriedError(const json& document) {
    if (!document.is_object()) return std::nullopt;
    auto error = document.find("error");
    if (error == document.end() || error->is_null()) return std::nullopt;
    // An error value of another type, such as the number 5, still counts as an error: it gets a
    // general text, because nullopt would tell the caller that there was none.
    return errorMessage(*error).value_or("an error");
}

[[noreturn]] void otherShape(std::string_view what, std::string_view bytes) {
    throw LanguageModelError("The language model server sent " + std::string(what) + " of another shape: " +
                             excerpt(bytes));
}

// The pointer leads into `document` and holds only while that lives. Null covers a missing,
// mistyped or empty list; the type of the element itself is left to the caller to check.
const json* firstChoice(const json& document) {
    if (!document.is_object()) return nullptr;
    auto choices = document.find("choices");
    if (choices == document.end() || !choices->is_array()) return nullptr;
    return choices->empty() ? nullptr : &choices->front();
}

// A count of tokens under `key` of the document's `figures` object, where given.
std::optional<int> tokenCount(const json& document, const char* figures, const char* key) {
    auto object = document.find(figures);
    if (object == document.end() || !object->is_object()) return std::nullopt;
    auto tokens = object->find(key);
    // The range is checked before the conversion, so 2147483648 gives no count instead of one that
    // does not fit an int.
    if (tokens == object->end() || !tokens->is_number_integer() || *tokens < 0 || *tokens > INT32_MAX)
        return std::nullopt;
    return tokens->get<int>();
}

// The finish reason of a choice and the answer's tokens: the API's usage, or llama-server's own
// timings, which it sends when usage is not asked for.
void readEnding(const json& document, const json& choice, Ending& ending) {
    // Each member is written only when its value is found, so a later chunk without figures leaves
    // the earlier ones in place.
    if (auto reason = choice.find("finish_reason"); reason != choice.end() && reason->is_string())
        ending.finishReason = reason->get<std::string>();
    if (auto tokens = tokenCount(document, "usage", "completion_tokens"))
        ending.completionTokens = tokens;
    else if (auto predicted = tokenCount(document, "timings", "predicted_n"))
        ending.completionTokens = predicted;
}

void checkAnswerSize(size_t bytes) {
    if (bytes > kLargestAnswer)
        throw LanguageModelError("The language model's answer is over " + std::to_string(kLargestAnswer / 1024) +
                                 " KiB.");
}

}  // namespace

std::string requestBody(const Request& request) {
    json body = {
        {"model", request.model},
        {"messages",
         json::array({{{"role", "system"}, {"content", request.instructions}},
                      {{"role", "user"}, {"content", request.prompt}}})},
        {"temperature", request.temperature},
        {"stream", true},
    };
    if (request.maxTokens) body["max_tokens"] = *request.maxTokens;
    if (!request.stop.empty()) body["stop"] = request.stop;
    // Text that is not UTF-8 goes as U+FFFD rather than failing the request.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<std::string> modelIDs(std::string_view body) {
    auto document = parsed(body);
    if (!document || !document->is_object()) otherShape("a model list", body);
    auto data = document->find("data");
    if (data == document->end()) otherShape("a model list", body);
    std::vector<std::string> ids;
    if (data->is_null()) return ids;
    if (!data->is_array()) otherShape("a model list", body);
    for (const auto& model : *data) {
        // An entry that is no object yields end(), so the one test below covers it as well. A
        // single bad entry refuses the whole list.
        auto id = model.is_object() ? model.find("id") : model.end();
        if (id == model.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
            otherShape("a model list", body);
        ids.push_back(id->get<std::string>());
    }
    return ids;
}

std::string describeErrorReply(int status, std::string_view body) {
    std::string described = "HTTP " + std::to_string(status);
    if (auto document = parsed(body))
        if (auto message = carriedError(*document)) return described + ": " + excerpt(*message);
    if (body.empty()) return described;
    return described + ": " + excerpt(body);
}

std::string excerpt(std::string_view bytes) {
    constexpr size_t longest = 80;
    if (bytes.empty()) return "(nothing)";
    std::string shown;
    // The length is tested before a character is added, so a 4-byte sequence begun at 79 bytes
    // carries the excerpt to 83.
    for (size_t i = 0; i < bytes.size() && shown.size() < longest; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7f) shown += ' ';
        else if (c < 0x80) shown += static_cast<char>(c);
        else {
            // Whole UTF-8 sequences only, so the excerpt stays valid text.
            size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            // A stray continuation byte, or a sequence cut off by the end, gives one '?' for one
            // byte; the bytes after it are then looked at on their own.
            if (length == 1 || i + length > bytes.size()) {
                shown += '?';
                continue;
            }
            shown.append(bytes.substr(i, length));
            i += length - 1;
        }
    }
    // Each byte taken adds exactly one byte to `shown`, so a shorter result means the loop stopped
    // at the limit.
    if (shown.size() < bytes.size()) shown += "...";
    return shown;
}

bool StreamReader::feed(std::string_view bytes) {
    if (done_) return false;
    // The whole piece is counted before it is read, so comments and skipped fields use up the
    // bound as well.
    received_ += bytes.size();
    if (received_ > kLargestStream)
        throw LanguageModelError("The language model server's reply is over " + std::to_string(kLargestStream / 1024 / 1024) +
                                 " MiB.");
    for (char c : bytes) {
        // The flag is a member because a CRLF can be cut between two calls. Without it the LF
        // would pass for a blank line and end the event too early.
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (c == '\n') continue;  // the LF of a CRLF
        }
        if (c == '\n' || c == '\r') {
            afterCarriageReturn_ = c == '\r';
            takeLine(line_);
            line_.clear();
            if (done_) return false;
            continue;
        }
        line_ += c;
        // Tested as the line grows, since a line that does not end would otherwise be held up to
        // the bound of the whole stream.
        if (line_.size() > kLongestLine)
            throw LanguageModelError("The language model server sent a line over " +
                                     std::to_string(kLongestLine / 1024) + " KiB.");
    }
    return true;
}

void StreamReader::takeLine(std::string_view line) {
    if (line.empty()) return dispatch();
    if (line.front() == ':') return;  // a comment: keep-alive pings
    size_t colon = line.find(':');
    // Without a colon the whole line is the field name and the value is empty, so a bare "data"
    // adds an empty data line.
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (field == "event") {
        errorEvent_ = value == "error";
        return;
    }
    if (field == "error") errorEvent_ = true;  // llama-server's older form: "error: {...}"
    else if (field != "data") return;
    // Asks hasData_, not whether data_ is empty: "data:" followed by "data: x" has to give a line
    // feed and then "x".
    if (hasData_) data_ += '\n';
    data_.append(value);
    hasData_ = true;
}

void StreamReader::dispatch() {
    if (!hasData_) {
        errorEvent_ = false;
        return;
    }
    // The event's state is taken over and reset before anything below can return or throw, so
    // nothing of it leaks into the next event.
    std::string data = std::move(data_);
    bool error = errorEvent_;
    data_.clear();
    hasData_ = errorEvent_ = false;
    // Compared before the parse because [DONE] is not JSON and would be refused as another shape.
    if (!error && data == "[DONE]") {
        done_ = true;
        return;
    }
    auto document = parsed(data);
    if (error) {
        // The payload may wrap the error, {"error": {...}}, or be the error itself, {"message":
        // "..."}. The wrapped form is tried first; if neither gives a message, the raw data is
        // shown.
        auto message = document ? carriedError(*document) : std::nullopt;
        if (!message && document) message = errorMessage(*document);
        throw LanguageModelError("The language model server reported an error: " +
                                 excerpt(message.value_or(data)));
    }
    if (!document) otherShape("a line", data);
    if (auto message = carriedError(*document))
        throw LanguageModelError("The language model server reported an error: " + excerpt(*message));
    if (!document->is_object() || !document->contains("choices") || !(*document)["choices"].is_array())
        otherShape("a chunk", data);
    const json& choices = (*document)["choices"];
    if (choices.empty()) {  // a chunk of figures only (usage)
        // Read into an Ending of its own, with an empty object for the choice, so only the token
        // count can reach ending_ and the finish reason already noted stays.
        Ending figures;
        readEnding(*document, json::object(), figures);
        if (figures.completionTokens) ending_.completionTokens = figures.completionTokens;
        return;
    }
    const json& choice = choices.front();
    if (!choice.is_object()) otherShape("a chunk", data);
    if (auto reason = choice.find("finish_reason"); reason != choice.end() && !reason->is_null()) {
        readEnding(*document, choice, ending_);
        // A reason that is not null but gives no text still marks the end. It must not stay empty,
        // because finish() takes an empty reason for a reply that was cut off.
        if (ending_.finishReason.empty()) ending_.finishReason = "unknown";
    }
    auto delta = choice.find("delta");
    if (delta == choice.end() || delta->is_null()) return;
    if (!delta->is_object()) otherShape("a chunk", data);
    auto content = delta->find("content");
    if (content == delta->end() || content->is_null()) return;  // a role, or reasoning text
    if (!content->is_string()) otherShape("a chunk", data);
    answer_ += content->get_ref<const std::string&>();
    checkAnswerSize(answer_.size());
}

std::string StreamReader::finish() {
    if (!done_) {
        // The last line may lack its line end. Taken here, a final "data: [DONE]" becomes an event
        // that the next step dispatches, while half a JSON text fails there as another shape.
        if (!line_.empty()) takeLine(std::exchange(line_, {}));
        if (hasData_) dispatch();  // a last event without its blank line
    }
    if (!done_ && ending_.finishReason.empty()) {
        if (received_ == 0) throw LanguageModelError("The language model server sent an empty reply.");
        throw LanguageModelError("The language model server's reply ended before it was complete.");
    }
    // The answer is moved out, so the reader can give it only once.
    return std::move(answer_);
}

std::string answerOfDocument(std::string_view body) {
    auto document = parsed(body);
    if (!document) otherShape("a reply", body);
    if (auto message = carriedError(*document))
        throw LanguageModelError("The language model server reported an error: " + excerpt(*message));
    const json* choice = firstChoice(*document);
    if (!choice || !choice->is_object()) otherShape("a reply", body);
    auto message = choice->find("message");
    if (message == choice->end() || !message->is_object()) otherShape("a reply", body);
    auto content = message->find("content");
    // Null content is refused here, whereas a streamed delta with null content is skipped; an
    // empty string is a valid answer.
    if (content == message->end() || !content->is_string()) otherShape("a reply", body);
    checkAnswerSize(content->get_ref<const std::string&>().size());
    return content->get<std::string>();
}

Ending endingOfDocument(std::string_view body) {
    Ending ending;
    auto document = parsed(body);
    // Text that does not parse leads to the empty ending, not to an error, so the outcome of
    // answerOfDocument() does not matter here.
    const json* choice = document ? firstChoice(*document) : nullptr;
    if (choice && choice->is_object()) readEnding(*document, *choice, ending);
    return ending;
}

}  // namespace foundationmodels::chat
