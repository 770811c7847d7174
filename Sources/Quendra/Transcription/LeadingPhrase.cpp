#include "Sources/Quendra/Transcription/LeadingPhrase.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"

namespace quendra {
namespace {

// The longest silence after the wake word that still counts as the wake word's own speech.
constexpr double kMaxSilenceSeconds = 3;

// What may stand between the wake word and the words meant for the dictation.
constexpr std::u32string_view kSeparators = U" ,;:.!?-\u2013\u2014\u2026\n";

std::string withoutLeadingSeparators(std::string_view text) {
    std::u32string points = unicode::codePoints(text);
    size_t first = 0;
    while (first < points.size() && kSeparators.find(points[first]) != std::u32string_view::npos) ++first;
    return unicode::utf8(std::u32string_view(points).substr(first));
}

}  // namespace

std::optional<std::string> removeLeadingPhrase(std::string_view text, std::string_view phrase,
                                               bool startedByWake, std::optional<double> silence) {
    if (startedByWake || !silence || *silence > kMaxSilenceSeconds) return std::nullopt;
    const std::vector<std::string> words = unicode::splitAtWhitespace(phrase);
    if (words.empty()) return std::nullopt;
    std::string pattern = "^\\s*";
    for (size_t i = 0; i < words.size(); ++i)
        pattern += (i ? "\\s+" : "") + naturallanguage::Regex::escapedPattern(words[i]);
    pattern += "(?=[.,!?\\x{2026}]|\\s*$)";
    auto regex = naturallanguage::Regex::compile(pattern, naturallanguage::Regex::caseInsensitive);
    if (!regex) return std::nullopt;
    auto match = regex->firstMatch(text);
    if (!match) return std::nullopt;
    const std::string rest = withoutLeadingSeparators(text.substr(match->range.end));
    // After a formatting command the word was the command word, not a stray wake word.
    if (PowerWords::isActionPhrase(rest)) return std::nullopt;
    return PowerWords::capitalizeFirst(rest);
}

}  // namespace quendra
