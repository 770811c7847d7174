/*
 * Decodes the built-in help text, a JSON document, into how-to entries and choices. decodeList
 * parses it and gives each list element to howTo or choiceFrom, whose small helpers throw Invalid
 * at the first value of the wrong shape. decodeList catches that and returns an empty list, so
 * callers get a complete list or none. entries() and choices() each decode once and keep the
 * result.
 */
#include "Sources/Quendra/Help/HelpAnswers.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quendra::GetHelp {
namespace {

using nlohmann::json;

// Thrown only below decodeList's try block, so it never reaches a caller of the public functions.
struct Invalid : std::runtime_error {
    Invalid() : std::runtime_error("the help answers do not decode") {}
};

// A key that is present but null is returned as it is; the type check in text(), texts() or
// patterns() then rejects it.
const json& required(const json& object, const char* key) {
    if (!object.is_object()) throw Invalid();
    auto found = object.find(key);
    if (found == object.end()) throw Invalid();
    return *found;
}

// Absent and null both mean absent.
const json* optional(const json& object, const char* key) {
    // The pointer leads into the parsed document and is good only while that document lives, so
    // the decoders copy what they need.
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string text(const json& value) {
    if (!value.is_string()) throw Invalid();
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key) {
    const json* value = optional(object, key);
    return value ? std::optional<std::string>(text(*value)) : std::nullopt;
}

std::vector<std::string> texts(const json& value) {
    if (!value.is_array()) throw Invalid();
    std::vector<std::string> out;
    for (const json& item : value) out.push_back(text(item));
    return out;
}

// Expects an array of string arrays: [["change", "hotkey"], ["shortcut"]] gives two patterns, the
// first with two words.
Patterns patterns(const json& value) {
    if (!value.is_array()) throw Invalid();
    Patterns out;
    for (const json& pattern : value) out.push_back(texts(pattern));
    return out;
}

std::optional<Patterns> optionalPatterns(const json& object, const char* key) {
    const json* value = optional(object, key);
    return value ? std::optional<Patterns>(patterns(*value)) : std::nullopt;
}

HowTo howTo(const json& object) {
    // The values follow HowTo's field order. The two empty ones, steps and open, are filled in
    // below when the document has them.
    HowTo entry{text(required(object, "id")), text(required(object, "title")), optionalText(object, "say"),
                optionalText(object, "keys"), std::nullopt, patterns(required(object, "match")), std::nullopt};
    if (const json* steps = optional(object, "steps")) entry.steps = texts(*steps);
    if (const json* open = optional(object, "open"))
        entry.open = OpenPage{text(required(*open, "label")), text(required(*open, "page"))};
    return entry;
}

ChoiceCard choiceCard(const json& object) {
    ChoiceCard card{text(required(object, "kicker")), text(required(object, "title")), text(required(object, "body")),
                    std::nullopt};
    // Left empty when absent, so "not given" stays distinct from an explicit false.
    if (const json* support = optional(object, "support")) {
        if (!support->is_boolean()) throw Invalid();
        card.support = support->get<bool>();
    }
    return card;
}

Option option(const json& object) {
    Option out{text(required(object, "label")), optionalText(object, "keys"), optionalPatterns(object, "match"),
               optionalText(object, "next"), optionalText(object, "howTo"), std::nullopt};
    if (const json* card = optional(object, "card")) out.card = choiceCard(*card);
    return out;
}

Choice choiceFrom(const json& object) {
    Choice out{text(required(object, "id")), text(required(object, "kicker")), optionalPatterns(object, "match"), {}};
    const json& options = required(object, "options");
    // The key must be there and hold an array, but an empty array is accepted and gives a choice
    // with no options.
    if (!options.is_array()) throw Invalid();
    for (const json& item : options) out.options.push_back(option(item));
    return out;
}

template <typename Record, typename Decode>
std::vector<Record> decodeList(std::string_view document, const char* key, bool mayBeAbsent, Decode decode) {
    // The false turns off parse exceptions, so malformed text comes back as a discarded value,
    // caught on the next line.
    json root = json::parse(document, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return {};
    try {
        const json* list = optional(root, key);
        // A missing list is normal for choices and an error for entries. Either way the caller
        // gets an empty list.
        if (!list) {
            if (mayBeAbsent) return {};
            throw Invalid();
        }
        if (!list->is_array()) throw Invalid();
        std::vector<Record> out;
        // The first bad item discards the good ones before it: if the third of five lacks its
        // title, the result is empty, not two entries.
        for (const json& item : *list) out.push_back(decode(item));
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::vector<HowTo> decodeEntries(std::string_view document) {
    return decodeList<HowTo>(document, "entries", false, howTo);
}

std::vector<Choice> decodeChoices(std::string_view document) {
    return decodeList<Choice>(document, "choices", true, choiceFrom);
}

const std::vector<HowTo>& entries() {
    // Decoded on the first call and kept for the life of the program, so the returned reference
    // stays valid. An empty result is kept too, with no second attempt.
    static const std::vector<HowTo> list = decodeEntries(builtInAnswersText());
    return list;
}

const std::vector<Choice>& choices() {
    static const std::vector<Choice> list = decodeChoices(builtInAnswersText());
    return list;
}

}  // namespace quendra::GetHelp
