/*
 * Turns the JSON rules document into compiled Rules and holds the pattern matching they rely on.
 * Rules::parse walks the top-level lists and hands each object to a reader, which fetches fields
 * through small typed helpers and compiles its patterns on the spot. Absent or mistyped optional
 * fields fall back to defaults, whereas malformed JSON, a missing "line" or a pattern that doesn't
 * compile throws LogCheckError and rejects the whole document. Patterns pass through
 * Rules::translatePattern before compiling, and replacement templates through escapeReplacement.
 */
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include "Sources/Quendra/Basics/PlatformWords.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <nlohmann/json.hpp>


namespace quendra::LogCheck {
namespace {

using nlohmann::json;

// A value of the wrong type counts as missing; a list with one element of the wrong type too.
std::optional<std::string> text(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The returned pointer leads into the parsed document and is valid only while that lives. An empty
// array gives a pointer, not null, so callers can tell it from a missing list.
template <class Check>
const json* list(const json& object, const char* key, Check isElement) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return nullptr;
    for (const json& element : *found)
        if (!isElement(element)) return nullptr;
    return &*found;
}

// A missing list and an empty one look the same in the result; a caller that must tell them apart
// asks list first.
std::vector<std::string> texts(const json& object, const char* key) {
    std::vector<std::string> out;
    if (const json* items = list(object, key, [](const json& e) { return e.is_string(); }))
        for (const json& item : *items) out.push_back(item.get<std::string>());
    return out;
}

const json* objects(const json& object, const char* key) {
    return list(object, key, [](const json& e) { return e.is_object(); });
}

// A number written with a fraction, even 2.0, is not an integer here and counts as missing.
std::optional<int64_t> integer(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

bool flag(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

PatternRef compile(std::string_view pattern) { return std::make_shared<const Pattern>(pattern); }

// One element that is not a string empties the whole list: ["^a", 5] gives no matchers, not one.
std::vector<Matcher> matchers(const json& object, const char* key) {
    std::vector<Matcher> out;
    for (const std::string& pattern : texts(object, key)) out.push_back(Matcher::make(pattern));
    return out;
}

Shape readShape(const json& object) {
    Shape shape;
    shape.id = text(object, "id").value_or("");
    shape.m = Matcher::make(text(object, "re").value_or(""));
    // These two stay unset when the document has no such field, so absence remains distinct from
    // an empty pattern.
    if (auto devices = text(object, "devices")) shape.devices = compile(*devices);
    if (auto split = text(object, "split")) shape.split = compile(*split);
    if (const json* masks = list(object, "masks", [](const json& e) { return e.is_array(); })) {
        // Each mask is a list read by position: pattern, replacement, required. Trailing parts may
        // be left out, so ["x", "<y>"] gives a mask that isn't required. The size is tested before
        // each index because reading past the end of a const JSON array is undefined.
        for (const json& inner : *masks) {
            ShapeMask mask;
            std::string pattern = inner.size() > 0 && inner[0].is_string() ? inner[0].get<std::string>() : "";
            mask.re = compile(pattern);
            mask.to = inner.size() > 1 && inner[1].is_string() ? inner[1].get<std::string>() : "";
            mask.icuTo = escapeReplacement(mask.to);
            mask.required = inner.size() > 2 && inner[2].is_boolean() && inner[2].get<bool>();
            shape.masks.push_back(std::move(mask));
        }
    }
    return shape;
}

// The texts a user reads name the desktop's settings app as the running desktop does.
std::string shown(const std::string& text) { return PlatformWords::onLinux(text); }
std::vector<std::string> shown(std::vector<std::string> texts) {
    for (auto& text : texts) text = PlatformWords::onLinux(text);
    return texts;
}

Mask readMask(const json& object) {
    Mask mask;
    mask.re = compile(text(object, "re").value_or(""));
    mask.to = text(object, "to").value_or("");
    mask.icuTo = escapeReplacement(mask.to);
    mask.quick = text(object, "quick");
    // The set is assigned only for a valid list. Without this check a missing "shapes" would be
    // stored just like an empty one, since texts returns no items for both.
    if (list(object, "shapes", [](const json& e) { return e.is_string(); })) {
        std::vector<std::string> ids = texts(object, "shapes");
        mask.shapes = std::set<std::string>(ids.begin(), ids.end());
    }
    return mask;
}

Short readShort(const json& object) {
    Short advice;
    advice.why = shown(text(object, "why").value_or(""));
    advice.steps = shown(texts(object, "steps"));
    auto action = object.find("action");
    // Without an action object the advice carries no button; inside one, a missing step becomes 0.
    if (action != object.end() && action->is_object()) {
        Short::Action button;
        button.label = text(*action, "label").value_or("");
        button.url = text(*action, "url");
        button.app = text(*action, "app");
        button.step = integer(*action, "step").value_or(0);
        advice.action = button;
    }
    return advice;
}

// Texts meant for the user pass through shown, while id, name, certainty and kind are stored as
// written. Without their fields a rule is "likely", of kind "latest", with a min of 1.
Rule readRule(const json& object) {
    Rule rule;
    rule.id = text(object, "id").value_or("");
    rule.certainty = text(object, "certainty").value_or("likely");
    rule.name = text(object, "name").value_or("");
    rule.title = shown(text(object, "title").value_or(""));
    rule.why = shown(text(object, "why").value_or(""));
    rule.steps = shown(texts(object, "steps"));
    rule.kind = text(object, "kind").value_or("latest");
    rule.bad = matchers(object, "bad");
    rule.good = matchers(object, "good");
    rule.none = matchers(object, "none");
    if (auto need = text(object, "need")) rule.need = Matcher::make(*need);
    if (const json* tips = objects(object, "tips"))
        for (const json& tip : *tips)
            rule.tips.push_back(Tip{compile(text(tip, "if").value_or("")), shown(text(tip, "text").value_or(""))});
    rule.min = integer(object, "min").value_or(1);
    rule.requiresUpdate = flag(object, "requiresUpdate");
    rule.suppresses = texts(object, "suppresses");
    rule.escalate = flag(object, "escalate");
    auto advice = object.find("short");
    if (advice != object.end() && advice->is_object()) rule.shortAdvice = readShort(*advice);
    return rule;
}

}  // namespace

// The message quotes the pattern as the document has it, not its translated form, so it can be
// found there. The exception passes through the readers and ends Rules::parse.
Pattern::Pattern(std::string_view text) : re_(naturallanguage::Regex::compile(Rules::translatePattern(text))) {
    if (!re_) throw LogCheckError("the pattern " + std::string(text) + " doesn't compile");
}

std::optional<std::vector<std::optional<std::string>>> Pattern::groups(std::string_view text) const {
    auto match = re_->firstMatch(text);
    if (!match) return std::nullopt;
    std::vector<std::optional<std::string>> out;
    for (const auto& range : match->groups) {
        // A group that took no part in the match keeps its place as an empty optional, so later
        // groups don't shift; a group that matched no characters gives an empty string instead.
        // The texts are copies and outlive the searched text.
        if (range) out.emplace_back(std::string(text.substr(range->start, range->end - range->start)));
        else out.emplace_back();
    }
    return out;
}

// The result has at least one piece, since the rest after the last separator is added even when
// empty: with the separator ", " the text "a, b" gives "a" and "b", and "a, " gives "a" and "".
std::vector<std::string> Pattern::split(std::string_view text) const {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (const auto& match : re_->allMatches(text)) {
        // An empty match separates nothing. With the pattern ",?" the text "a,b" would otherwise
        // also be cut at its empty matches and yield empty pieces.
        if (match.range.end == match.range.start) continue;
        pieces.emplace_back(text.substr(from, match.range.start - from));
        from = match.range.end;
    }
    pieces.emplace_back(text.substr(from));
    return pieces;
}

Matcher Matcher::make(std::string_view text) {
    auto [prefix, pure] = literalPrefix(text);
    return Matcher{compile(text), std::move(prefix), pure};
}

// Collects the plain characters after a leading ^, and tells whether they are the whole pattern.
// "^no audio" gives "no audio" and true; "^mic=\d" stops at the class and gives "mic=" and false.
// A pattern without ^ has no fixed start, so it gives no prefix.
std::pair<std::string, bool> Matcher::literalPrefix(std::string_view text) {
    if (text.empty() || text[0] != '^') return {"", false};
    static constexpr std::string_view escapable = "\\^$.|?*+()[]{}/\"-";
    static constexpr std::string_view special = "^$.|?*+()[]{}";
    std::string prefix;
    // The last collected character, whole (a UTF-8 sequence), so a quantifier can drop it.
    size_t lastStart = std::string::npos;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // An escaped punctuation mark stands for itself and joins the prefix without its
            // backslash; other escapes, such as \d, end it.
            if (i + 1 < text.size() && escapable.find(text[i + 1]) != std::string_view::npos) {
                lastStart = prefix.size();
                prefix += text[++i];
                continue;
            }
            return {prefix, false};
        }
        if (special.find(c) != std::string_view::npos) {
            // These quantifiers allow zero repeats, so the character before them may be absent:
            // "^ab?c" gives "a". A + needs at least one, so its character stays.
            if ((c == '?' || c == '*' || c == '{') && lastStart != std::string::npos) prefix.resize(lastStart);
            return {prefix, false};
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 character and don't move its start. For
        // "^→?" all three bytes of the arrow are dropped, not just the last.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) lastStart = prefix.size();
        prefix += c;
    }
    return {prefix, true};
}

bool Matcher::matches(std::string_view message, std::string_view text) const {
    // substr stops at the message's end, so a message shorter than the prefix compares unequal.
    bool prefixHolds = message.substr(0, prefix.size()) == prefix;
    // A pure pattern is settled by this comparison alone. Otherwise a failed prefix spares the
    // regex search, and a prefix that holds still needs it for the rest of the pattern, which may
    // reach into the continuation lines.
    if (pure) return prefixHolds;
    if (!prefix.empty() && !prefixHolds) return false;
    return re->search(text);
}

std::shared_ptr<const Rules> Rules::parse(std::string_view document) {
    json top;
    try {
        top = json::parse(document.begin(), document.end());
    } catch (const json::exception& error) {
        // JSON errors become LogCheckError so that callers, such as builtIn, have one type to
        // catch.
        throw LogCheckError(error.what());
    }
    if (!top.is_object()) throw LogCheckError("not a JSON object");
    auto rules = std::make_shared<Rules>();
    auto line = text(top, "line");
    if (!line) throw LogCheckError("no line");
    // The anchor is added if the document leaves it out, so that a stamp further along a line
    // doesn't start an entry.
    rules->stamp = compile(line->starts_with('^') ? *line : "^" + *line);
    if (const json* items = objects(top, "continuations"))
        for (const json& item : *items) rules->continuations.push_back(compile(text(item, "re").value_or("")));
    if (const json* items = objects(top, "shapes"))
        for (const json& item : *items) rules->shapes.push_back(readShape(item));
    if (const json* items = objects(top, "masks"))
        for (const json& item : *items) rules->masks.push_back(readMask(item));
    rules->keywords = texts(top, "deviceKeywords");
    // Names are stored in lower case, so a lookup must lower-case the name it asks for too.
    for (const std::string& name : texts(top, "notDevices")) rules->notDevices.insert(unicode::lowercased(name));
    if (const json* items = objects(top, "rules"))
        for (const json& item : *items) rules->rules.push_back(readRule(item));
    return rules;
}

std::shared_ptr<const Rules> Rules::builtIn() {
    // The static is set up once, on the first call, and a null result is kept as well: a rejected
    // document is not parsed again.
    static const std::shared_ptr<const Rules> shared = []() -> std::shared_ptr<const Rules> {
        try {
            return parse(builtInRulesText());
        } catch (const LogCheckError&) {
            return nullptr;  // no log check; the self-test says so loudly
        }
    }();
    return shared;
}

std::optional<Rule> Rules::rule(std::string_view id) const {
    // The first rule with the id wins, and the caller gets a copy.
    for (const Rule& rule : rules)
        if (rule.id == id) return rule;
    return std::nullopt;
}

// Spells out \d and \w as ASCII ranges, whatever the regex engine's own classes cover. Inside
// brackets only the bare range is written, because the brackets are already there: "[\d.]+\d"
// becomes "[0-9.]+[0-9]".
std::string Rules::translatePattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool inClass = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A lone backslash at the end is passed on as it is, and there is no next character to
            // read.
            if (i + 1 == text.size()) {
                out += c;
                break;
            }
            char next = text[++i];
            if (next == 'd') out += inClass ? "0-9" : "[0-9]";
            else if (next == 'w') out += inClass ? "A-Za-z0-9_" : "[A-Za-z0-9_]";
            else {
                // Other escapes are copied as a pair, so an escaped bracket doesn't change
                // inClass.
                out += c;
                out += next;
            }
            continue;
        }
        if (c == '[') inClass = true;
        else if (c == ']') inClass = false;
        out += c;
    }
    return out;
}

// Rewrites a replacement template for the regex engine: $1 stays a group reference, $& becomes $0
// for the whole match, and $$ becomes one escaped dollar. Any other dollar and each backslash are
// escaped to stand for themselves.
std::string escapeReplacement(std::string_view templ) {
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        // At the end of the template the zero character fits none of the cases below, so a final
        // dollar is escaped: "end$" becomes "end\$".
        char next = i + 1 < templ.size() ? templ[i + 1] : '\0';
        if (c == '\\') out += "\\\\";
        else if (c != '$') out += c;
        else if (next >= '0' && next <= '9') out += '$';
        else if (next == '$') out += "\\$", ++i;
        else if (next == '&') out += "$0", ++i;
        else out += "\\$";
    }
    return out;
}

}  // namespace quendra::LogCheck
