#pragma once
// Regular expressions on ICU, with the semantics text code relies on: look-behind, back-references
// that honour case-insensitive matching, Unicode classes such as \p{L}, and "\b", "\s", "\w".
// Texts are UTF-8; match ranges are byte offsets into the searched text. A compiled expression is
// immutable and may be shared by threads; compiling a pattern again reuses the compilation kept
// from before (the last few hundred patterns are kept).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace naturallanguage {

struct TextRange {
    size_t start = 0;  // byte offsets, end exclusive
    size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

struct RegexMatch {
    TextRange range;
    // Capture groups 1..n; a group that took no part in the match is empty.
    std::vector<std::optional<TextRange>> groups;

    // The text of group `index` (0 = the whole match) in `text`; empty when it did not take part.
    std::string_view group(std::string_view text, size_t index) const;
};

class Regex {
public:
    enum Option : unsigned { caseInsensitive = 1u << 0, anchorsMatchLines = 1u << 1 };

    // A pattern that matches `text` literally: every ASCII character other than a letter or a
    // digit is escaped.
    static std::string escapedPattern(std::string_view text);
    // A replacement template that inserts `text` literally ("$" and "\" escaped).
    static std::string escapedTemplate(std::string_view text);

    // Nothing when the pattern does not compile.
    static std::optional<Regex> compile(std::string_view pattern, unsigned options = 0);

    bool search(std::string_view text) const;  // a match anywhere
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    // A match that begins at the start of `text` (an anchored search), or nothing.
    std::optional<RegexMatch> matchAtStart(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // allMatches under ICU's match time limit (`timeLimit` in ICU's steps, about a millisecond
    // each, for one search): nothing when one search runs past it, so a pattern from outside
    // that backtracks without end fails instead of hanging.
    std::optional<std::vector<RegexMatch>> allMatchesWithinTimeLimit(std::string_view text,
                                                                     std::int32_t timeLimit) const;
    // Replaces every match by `templ`, where "$1" is group 1 and "\" escapes the next character.
    std::string replaceAll(std::string_view text, std::string_view templ) const;
    // Replaces the first match alone by `templ` expanded for it (the syntax of replaceAll);
    // nothing when there is no match.
    std::optional<std::string> replaceFirst(std::string_view text, std::string_view templ) const;
    // Visits the matches from the last to the first and replaces each match for which
    // `replacement` gives a text (its ranges are offsets into `text` as given), so that no
    // replacement moves a match still to come; a match given nothing stays as written.
    std::string replacingMatches(std::string_view text,
                                 const std::function<std::optional<std::string>(const RegexMatch&)>& replacement) const;

private:
    struct Impl;
    explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

// Applies a pattern compiled once by the caller; a pattern that failed to compile (nothing)
// leaves the text as it is or matches nothing, which is how text passes treat a broken rule.
std::string replaceAll(const std::optional<Regex>& regex, std::string_view text,
                       std::string_view templ);
bool search(const std::optional<Regex>& regex, std::string_view text);

}  // namespace naturallanguage
