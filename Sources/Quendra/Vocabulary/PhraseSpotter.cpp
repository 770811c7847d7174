#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

namespace quendra {
namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += w;
    return out;
}

// The targets the heard words may spell, run together: the phrase itself, then the phrase with
// its first word replaced by each sound-alike of that word.
std::vector<std::string> targets(const std::vector<PhraseMatcher::Word>& phraseWords) {
    std::vector<std::string> words;
    for (const auto& w : phraseWords) words.push_back(w.word);
    std::vector<std::string> result{joined(words)};
    auto spellings = CommandWord::spellings(words.front());
    for (size_t i = 1; i < spellings.size(); ++i) {
        std::string alike;
        for (char c : spellings[i]) if (c != ' ') alike += c;
        words.front() = alike;
        result.push_back(joined(words));
    }
    return result;
}

std::string_view afterSeparators(std::string_view rest) {
    auto runs = unicode::letterOrDigitRuns(rest);
    return runs.empty() ? std::string_view() : rest.substr(runs.front().begin);
}

}  // namespace

std::vector<PhraseSpot> spotPhrase(std::string_view text, std::string_view phrase, size_t leadingWords) {
    auto phraseWords = PhraseMatcher::words(phrase);
    std::vector<PhraseSpot> spots;
    if (phraseWords.empty()) return spots;
    auto textWords = PhraseMatcher::words(text);
    auto wanted = targets(phraseWords);
    for (size_t start = 0; start < std::min(leadingWords, textWords.size()); ++start) {
        std::string heard;
        for (size_t end = start; end < textWords.size(); ++end) {
            heard += textWords[end].word;
            bool matched = false;
            for (const auto& target : wanted) {
                if (heard == target) {
                    spots.push_back({std::string(afterSeparators(text.substr(textWords[end].range.end)))});
                    matched = true;
                    break;
                }
            }
            if (matched) break;
            bool prefix = false;
            for (const auto& target : wanted) prefix = prefix || target.starts_with(heard);
            if (!prefix) break;
        }
    }
    return spots;
}

}  // namespace quendra
