/*
 * Turns written text into sayable text by running it through a fixed chain of steps, each working
 * on the result of the one before. Regex rule tables take out markup at the start and tidy the
 * leftovers at the end; between them code tokens go, and the optimized style adds the NonSpeech
 * and NaturalTimes steps. The order matters, because removals leave empty brackets, doubled spaces
 * and bare labels that later steps clear. The tables are compiled on first use and then shared by
 * all calls.
 */
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"

#include <utility>
#include <vector>

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/NaturalTimes.hpp"
#include "Sources/Quendra/ReadAloud/NonSpeech.hpp"

namespace quendra::ReadAloud {
namespace {

using naturallanguage::Regex;

struct Rule {
    Regex pattern;
    std::string replacement;
};

std::vector<Rule> compiledRules(std::initializer_list<std::pair<const char*, const char*>> sources) {
    std::vector<Rule> rules;
    for (const auto& [pattern, replacement] : sources) rules.push_back({*Regex::compile(pattern), replacement});
    return rules;
}

// Markdown links, web addresses, paths, fences, line marks; the last (message numbers) is left out
// in the literal style.
const std::vector<Rule>& markupRules() {
    // A relative path needs a file extension to be cut: "src/app/main.cpp" becomes "main.cpp"
    // while "and/or" stays. Message numbers need three digits, so "#1" stays. The literal style
    // counts on the number rule being the seventh and last.
    static const std::vector<Rule> rules = compiledRules({
        {R"(\[([^\]]*)\]\([^)]*\))", "$1"},
        {R"(https?://(?:www\.)?([^\s/:?#)\]]+)(?::\d+)?(?:[/?#]\S*?)?(?=[.,;:!?)\]]*(?:\s|$)))", "$1"},
        {R"((?<![\w.:/~-])(?:~|\.{1,2})?/(?:[^\s/]+/)+([^\s/]+?)(?=[.,;:!?)\]]*(?:\s|$)))", "$1"},
        {R"((?<![\w.:/~@-])(?:[\w.-]+/)+([\w-]+\.[A-Za-z][A-Za-z0-9]{0,5})(?![\w/]))", "$1"},
        {R"(```[^\n]*)", ""},
        {R"((?m)^\s{0,3}(#{1,6}|>|[-*•]|\d+[.)])\s+)", ""},
        {R"((?<![\w&])#\d{3,}\b)", ""},
    });
    return rules;
}

const std::vector<Rule>& finalRules() {
    // Order matters: "approved (#59592) both" arrives here as "approved () both", the second rule
    // leaves two spaces, and the third makes them one.
    static const std::vector<Rule> rules = compiledRules({
        {R"([*_`~|]+)", ""},
        {R"(\(\s*\)|\[\s*\])", ""},
        {R"([ \t]{2,})", " "},
        {R"([ \t]+([.,;:!?]))", "$1"},
        {R"((?m)[ \t]+$)", ""},
    });
    return rules;
}

const Regex& codeTokenPattern() {
    // Takes whole tokens only, and none that belong to a path, a "#" number or a dotted name; a
    // full stop that ends the sentence is allowed after one.
    static const Regex compiled = *Regex::compile(R"((?<![\w#./-])[A-Za-z0-9_-]{7,}(?![\w/-]|\.\w))");
    return compiled;
}

const Regex& digitBeforeLetter() {
    static const Regex compiled = *Regex::compile(R"(\d.*[A-Za-z])");
    return compiled;
}

std::string applied(std::string text, const std::vector<Rule>& rules, size_t count) {
    for (size_t i = 0; i < count && i < rules.size(); ++i) text = rules[i].pattern.replaceAll(text, rules[i].replacement);
    return text;
}

std::string withoutCodeTokens(const std::string& text) {
    // An empty string deletes the token; nullopt leaves it as written.
    return codeTokenPattern().replacingMatches(text, [&](const naturallanguage::RegexMatch& match) {
        return looksLikeCode(match.group(text, 0)) ? std::optional<std::string>("") : std::nullopt;
    });
}

}  // namespace

bool looksLikeCode(std::string_view token) {
    size_t digits = 0, letters = 0, hexDigits = 0;
    bool onlyHexAndHyphens = true;
    for (char c : token) {
        const bool digit = foundation::isAsciiDigit(c);
        const bool letter = foundation::isAsciiAlpha(c);
        const bool hex = foundation::isAsciiHexDigit(c);
        digits += digit;
        letters += letter;
        hexDigits += hex;
        onlyHexAndHyphens = onlyHexAndHyphens && (hex || c == '-');
    }
    // "5f7c320" has seven hex digits, two of them letters, so it is code; "20261028" has no letter
    // and is not.
    if (onlyHexAndHyphens && !token.empty() && token.front() != '-' && hexDigits >= 7 && digits >= 1 && letters >= 1)
        return true;
    // "t_6svlp5gg" passes with two digits, seven letters and a 6 before the s; "Windows11" fails
    // because its digits come last.
    if (token.find('-') != std::string_view::npos || digits < 2 || letters < 2) return false;
    return digitBeforeLetter().search(token);
}

std::string prepareForSpeech(std::string_view text, bool skip, bool literal, const foundation::TimeZone& timeZone,
                             foundation::Date now) {
    // Literal wins when both flags are set.
    const bool optimized = skip && !literal;
    std::string out(text);
    // Headers go first, while the ids and stamps in them are still in the text.
    if (optimized) out = NonSpeech::removePatterns(NonSpeech::removeHeaders(out));
    out = applied(std::move(out), markupRules(), literal ? 6 : 7);
    if (!literal) out = withoutCodeTokens(out);
    // Labels are looked at after the code tokens are gone, since removing a token can leave its
    // label with nothing to name.
    if (optimized) out = NaturalTimes::rewrite(NonSpeech::dropDanglingLabels(out), timeZone, now);
    out = applied(std::move(out), finalRules(), finalRules().size());
    return unicode::trimmedWhitespace(out);
}

}  // namespace quendra::ReadAloud
