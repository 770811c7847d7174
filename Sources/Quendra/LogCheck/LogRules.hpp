#pragma once
// The log rules: one JSON document, compiled into the application, that says what an entry's
// first line looks like, which indented lines and which kinds of entry are kept, how names and
// private text are masked, and which rules diagnose problems. Its patterns are written in
// JavaScript syntax and run on ICU after a small translation (\d and \w stay ASCII-only).
// Everything here is immutable after the parse and shared between threads.
#include "Platform/NaturalLanguage/Regex.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra::LogCheck {

// A document that can't be used: a JSON syntax error, "not a JSON object", "no line", or a
// pattern that does not compile.
class LogCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One compiled pattern of the document.
class Pattern {
public:
    // Translates and compiles JavaScript-syntax `text`; throws LogCheckError when it can't.
    explicit Pattern(std::string_view text);

    const naturallanguage::Regex& re() const { return *re_; }
    bool search(std::string_view text) const { return re_->search(text); }
    // Nothing without a match; else one entry per capture group, nothing for a group that took
    // no part.
    std::optional<std::vector<std::optional<std::string>>> groups(std::string_view text) const;
    // The pieces between the (non-empty) matches, empty pieces kept.
    std::vector<std::string> split(std::string_view text) const;

private:
    std::optional<naturallanguage::Regex> re_;
};
using PatternRef = std::shared_ptr<const Pattern>;

// A pattern with its literal prefix: most messages are rejected, or for a pure matcher
// accepted, by the prefix alone.
struct Matcher {
    PatternRef re;
    std::string prefix;
    bool pure = false;

    static Matcher make(std::string_view text);
    // On the untranslated text: the characters every match begins with, and whether the pattern
    // is exactly "^" and those characters.
    static std::pair<std::string, bool> literalPrefix(std::string_view text);
    // `message` is the entry's first line after the stamp; `text` is searched by the pattern.
    bool matches(std::string_view message, std::string_view text) const;
};

struct ShapeMask {
    PatternRef re;
    std::string to;     // as the document writes it
    std::string icuTo;  // the same template for the regex engine
    bool required = false;
};

struct Shape {
    std::string id;
    Matcher m;
    PatternRef devices;  // may be null
    PatternRef split;    // may be null
    std::vector<ShapeMask> masks;
};

struct Mask {
    PatternRef re;
    std::string to;
    std::string icuTo;
    std::optional<std::string> quick;
    std::optional<std::set<std::string>> shapes;
};

struct Short {
    struct Action {
        std::string label;
        std::optional<std::string> url;
        std::optional<std::string> app;
        int64_t step = 0;
        bool operator==(const Action&) const = default;
    };
    std::string why;
    std::vector<std::string> steps;
    std::optional<Action> action;
};

struct Tip {
    PatternRef re;
    std::string text;
};

struct Rule {
    std::string id;
    std::string certainty = "likely";
    std::string name;
    std::string title;
    std::string why;
    std::vector<std::string> steps;
    std::string kind = "latest";
    std::vector<Matcher> bad;
    std::vector<Matcher> good;
    std::vector<Matcher> none;
    std::optional<Matcher> need;
    std::vector<Tip> tips;
    int64_t min = 1;
    bool requiresUpdate = false;
    std::vector<std::string> suppresses;
    bool escalate = false;
    Short shortAdvice;  // the document's "short"
};

class Rules {
public:
    PatternRef stamp;
    std::vector<PatternRef> continuations;
    std::vector<Shape> shapes;
    std::vector<Mask> masks;
    std::vector<std::string> keywords;
    std::set<std::string> notDevices;  // lower case
    std::vector<Rule> rules;

    // Throws LogCheckError with the first problem met; nothing partial is returned.
    static std::shared_ptr<const Rules> parse(std::string_view json);
    // The built-in document, parsed once on first use; null when it doesn't parse.
    static std::shared_ptr<const Rules> builtIn();
    // The first rule with this id.
    std::optional<Rule> rule(std::string_view id) const;
    // JavaScript pattern text to ICU's: \d and \w become ASCII classes.
    static std::string translatePattern(std::string_view text);
};

// The text of the built-in document, embedded at build time from Resources/log-rules.json.
std::string_view builtInRulesText();

// A JavaScript replacement template ("$1", "$$", "$&") in the regex engine's syntax.
std::string escapeReplacement(std::string_view templ);

}  // namespace quendra::LogCheck
