/*
 * Cleans text by regular expressions, each function returning a new string and keeping nothing but
 * the compiled expressions. Plain removals need only a match, while a header must also pass checks
 * on its captured parts. dropDanglingLabels belongs after removePatterns, because it tidies the
 * labels, commas and spaces that removed values leave behind.
 */
#include "Sources/Quendra/ReadAloud/NonSpeech.hpp"

#include <array>

#include "Platform/NaturalLanguage/Regex.hpp"

namespace quendra::NonSpeech {
namespace {

using naturallanguage::Regex;

// The order matters: the first expression drops a label only while its value still follows. For
// "task: t_abc123" it takes "task: ", and the third then takes the id; the other way round the
// label would find no value. Each compile result is dereferenced unchecked, so every source must
// be a valid expression.
const std::vector<Regex>& patterns() {
    static const std::vector<Regex> compiled = [] {
        const char* sources[] = {
            R"((?<![\w-])(?:commit|hash|sha|task)s?:[ \t]+(?=(?:(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{7,40}(?![\w-])|\d{10,}(?![\w-]|[.,]\d)|t_[a-z0-9]{6,10}(?![\w/-]))))",
            R"(\((?:commit|hash|sha)[ \t]+(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{7,40}(?![\w-])\))",
            R"((?<![\w/.-])t_[a-z0-9]{6,10}(?![\w/-]))",
            R"((?<![\w-])\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?(?![\w:]))",
            R"((?<![\w.,$¥€£-])\d{10,}(?![\w-]|[.,]\d))",
            R"((?<![\w.@/])@[A-Za-z][\w-]*(?![\w@./-]))",
            R"((?<![\w/.@:-])(?=[A-Za-z0-9_-]*\d)(?=[A-Za-z0-9_-]*[A-Za-z])[A-Za-z0-9][A-Za-z0-9_-]{15,}(?![\w/.@-]))",
            R"([↳\x{FFFC}])",
        };
        std::vector<Regex> list;
        for (const char* source : sources) list.push_back(*Regex::compile(source));
        return list;
    }();
    return compiled;
}

const Regex& headerPattern() {
    static const Regex compiled = *Regex::compile(
        R"((?m)^[ \t]*((?:[\w.@-]+[ \t]+){1,5})(#\d+[ \t]+)?\d{1,2}:\d{2}(?::\d{2})?(?:[ \t]?[AP]M)?(?:[ \t]+[A-Z]{2,5}(?![\w,.;:!?]))?[ \t]*(↳[ \t]*)?(replying to(?:[ \t]+#\d+)?(?:[ \t]+@[\w-]+)?)?[ \t]*)");
    return compiled;
}

// A time counts as a stamp only with seconds and capitals after it: "04:29:11 JST" does, "04:29"
// does not.
const Regex& secondsAndZone() {
    static const Regex compiled = *Regex::compile(R"(\d:\d{2}:\d{2}[ \t]+[A-Z]{2,5})");
    return compiled;
}

const Regex& danglingLabel() {
    static const Regex compiled = *Regex::compile(R"((?<![\w-])(?:hash|commit|sha)s?:\s*\z)");
    return compiled;
}

const std::array<Regex, 2>& tidyPatterns() {
    static const std::array<Regex, 2> compiled{*Regex::compile(R"(,[ \t]*(?=,))"),
                                               *Regex::compile(R"((?<=\S)[ \t]+(?=\)))")};
    return compiled;
}

}  // namespace

std::string removePatterns(std::string_view text) {
    std::string out(text);
    for (const Regex& pattern : patterns()) out = pattern.replaceAll(out, "");
    return out;
}

std::string removeHeaders(std::string_view text) {
    return headerPattern().replacingMatches(text, [&](const naturallanguage::RegexMatch& match) -> std::optional<std::string> {
        const std::string_view whole = match.group(text, 0);
        const std::string_view names = match.group(text, 1);
        // groups starts at the first capture, whereas group(text, n) has the whole match at 0. So
        // groups[1] is the "#12" number, groups[2] the arrow and groups[3] the "replying to" part.
        const bool replyMark = match.groups[2].has_value() || match.groups[3].has_value();
        const bool stamp = secondsAndZone().search(whole);
        const bool numbered = match.groups[1].has_value();
        const bool hyphenatedName = names.find('-') != std::string_view::npos;
        const bool sentenceLike = names.find_first_of(".!?,;:") != std::string_view::npos;
        // "Ana Silva-Reis 04:29:11 JST Hello" has a stamp and a hyphen, so only "Hello" stays. A
        // full stop among the names, as in "Dr. Lee", keeps the line whatever else it carries.
        if ((replyMark || (stamp && (numbered || hyphenatedName))) && !sentenceLike) return "";
        return std::nullopt;
    });
}

std::string dropDanglingLabels(std::string_view text) {
    std::string out(text);
    // The expression is tied to the end of the text, so one pass removes one label: "hash: hash:"
    // becomes "hash: ", then nothing. At most eight labels go.
    for (int pass = 0; pass < 8; ++pass) {
        std::string next = danglingLabel().replaceAll(out, "");
        if (next == out) break;
        out = std::move(next);
    }
    // "a, , b" becomes "a, b", and a blank before a closing bracket goes.
    for (const Regex& tidy : tidyPatterns()) out = tidy.replaceAll(out, "");
    return out;
}

}  // namespace quendra::NonSpeech
