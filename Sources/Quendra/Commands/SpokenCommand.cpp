/*
 * Picks the command part out of a dictation and tells whether a text is the privacy command.
 * Phrases are compared as words joined without spaces, first for equality and then, if long
 * enough, by similarity. Nothing is kept between calls except the fixed list of built-in phrases.
 */
#include "Sources/Quendra/Commands/SpokenCommand.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {
namespace {

constexpr size_t kShortestFuzzyTarget = 8;  // shorter phrases must match exactly
// One letter missing from “go to sleep” gives 8/9, about 0.89, which passes.
constexpr double kSimilarityThreshold = 0.85;

// The count must not exceed the number of words; there is no check here, parse makes sure of it.
std::string concatenated(const std::vector<PhraseMatcher::Word>& words, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += words[i].word;
    return out;
}

size_t characterCount(const std::string& text) { return unicode::characters(text).size(); }

}  // namespace

const std::vector<std::string>& SpokenCommand::builtInPrivacyPhrases() {
    static const std::vector<std::string> phrases{"privacy on", "privacy please", "stop listening", "go to sleep"};
    return phrases;
}

void SpokenCommand::mergePhrase(std::vector<std::string>& phraseList, VoiceCommand command,
                                const std::map<VoiceCommand, std::string>& phrases) {
    auto found = phrases.find(command);
    if (found == phrases.end()) return;
    std::string trimmed(unicode::trimmingBlanks(found->second));
    if (trimmed.empty()) return;
    // Keys are compared instead of spellings, so “Privacy ON” counts as the “privacy on” already
    // listed.
    std::string key = wordKey(trimmed);
    for (const auto& existing : phraseList)
        if (wordKey(existing) == key) return;
    phraseList.push_back(trimmed);
}

std::optional<SpokenCommand> SpokenCommand::parse(std::string_view text, const std::set<VoiceCommand>& enabled,
                                                  const std::map<VoiceCommand, std::string>& phrases,
                                                  const std::vector<std::string>& builtInPhrases) {
    // Formatting actions win over privacy phrases: with “comma” saved as the user's phrase, saying
    // it still isn't the privacy command.
    if (PowerWords::isActionPhrase(text)) return std::nullopt;
    std::vector<std::string> candidates = builtInPhrases;
    mergePhrase(candidates, VoiceCommand::privacy, phrases);
    auto textWords = PhraseMatcher::words(text);
    if (!enabled.count(VoiceCommand::privacy)) return std::nullopt;
    for (const auto& phrase : candidates) {
        auto phraseWords = PhraseMatcher::words(phrase);
        size_t n = phraseWords.size();
        // A phrase without words would equal the empty start of any text and so match everything.
        if (n == 0 || textWords.size() < n) continue;
        // Only as many words as the phrase has are compared, so “privacy on please” matches
        // “privacy on” and the rest is ignored.
        std::string head = concatenated(textWords, n);
        std::string target = concatenated(phraseWords, n);
        if (target.empty()) continue;
        if (head == target) return SpokenCommand{Privacy{}};
        // “hush now” joins to 7 characters, so “hush no” is not accepted for it.
        if (characterCount(target) < kShortestFuzzyTarget) continue;
        if (textSimilarity(head, target) >= kSimilarityThreshold) return SpokenCommand{Privacy{}};
    }
    return std::nullopt;
}

std::optional<std::string> SpokenCommand::commandText(std::string_view text, bool withoutCommandWord,
                                                      std::string_view commandWord, bool anyCommandEnabled,
                                                      bool fallBackToWholeText) {
    if (!anyCommandEnabled) return std::nullopt;
    // Comes before the search for the command word, so the text is returned whole even if it
    // contains that word.
    if (withoutCommandWord) return std::string(text);
    auto spots = spotPhrase(text, commandWord, 2);
    // The first spot decides, and only what follows the word is returned: “OK quenny privacy on”
    // gives “privacy on”.
    if (!spots.empty()) return spots.front().rest;
    if (fallBackToWholeText) return std::string(text);
    return std::nullopt;
}

}  // namespace quendra
