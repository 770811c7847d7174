/*
 * Slides windows of neighbouring words over a transcript, joins each window without blanks and
 * keeps it when its letters are close to the phrase or it is a listed sound-alike. spotPhrase
 * tokenizes both sides, runs matchPhraseWindows for the phrase itself and, with a command word
 * other than "power", may run it again to allow for greetings. Each run lists its matches in
 * window order, so the first match need not be the best one.
 */
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"

#include <algorithm>

namespace quendra {
namespace {

constexpr double kCloseSimilarity = 0.75;

// What may stand between the phrase and the text after it.
constexpr std::u32string_view kSeparators = U" ,;:.!?-\u2013\u2014\n";

bool isSeparator(char32_t c) { return kSeparators.find(c) != std::u32string_view::npos; }

std::string firstCharacter(std::string_view text) {
    auto characters = unicode::characters(text);
    return characters.empty() ? std::string() : characters.front();
}

bool contains(const SoundAlikeTable& table, const std::string& key, const std::string& word) {
    auto row = table.find(key);
    return row != table.end() && row->second.contains(word);
}

// The member pointer picks which list of a Variants record fills the rows, so the wake and
// lone-wake tables share this one loop.
SoundAlikeTable tableOf(std::vector<std::string> CommandWord::Variants::*column) {
    SoundAlikeTable table;
    for (const auto& word : CommandWord::Variants::knownWords()) {
        auto heard = CommandWord::Variants::of(word).*column;
        table[word] = std::set<std::string>(heard.begin(), heard.end());
    }
    return table;
}

bool isGreeting(const std::string& word) {
    const auto& greetings = CommandWord::greetings();
    return std::find(greetings.begin(), greetings.end(), word) != greetings.end();
}

}  // namespace

std::vector<std::string> phraseWords(std::string_view text) { return splitWords(unicode::lowercased(text)); }

std::string joinedWords(std::string_view text) { return unicode::joined(phraseWords(text), " "); }

std::string phraseLetters(std::string_view text) { return unicode::joined(phraseWords(text), ""); }

const SoundAlikeTable& wakeSoundAlikeTable() {
    static const SoundAlikeTable table = tableOf(&CommandWord::Variants::wake);
    return table;
}

const SoundAlikeTable& loneWakeSoundAlikeTable() {
    static const SoundAlikeTable table = tableOf(&CommandWord::Variants::loneWake);
    return table;
}

std::vector<PhraseMatch> matchPhraseWindows(std::string_view text, const std::vector<PhraseMatcher::Word>& words,
                                            const std::vector<std::string>& phrase, size_t within) {
    std::vector<PhraseMatch> matches;
    const std::string key = unicode::joined(phrase, "");
    const size_t total = words.size();
    const size_t n = phrase.size();
    for (size_t start = 0; start < std::min(within, total); ++start) {
        // Starts at 1 for an empty phrase because n - 1 would wrap; a one-word phrase starts at 0,
        // which the next line skips.
        for (size_t length = n == 0 ? 1 : n - 1; length <= n + 1; ++length) {
            if (length < 1 || start + length > total) continue;
            std::string window;
            for (size_t i = start; i < start + length; ++i) window += words[i].word;
            bool soundAlike = length == 1 && (contains(wakeSoundAlikeTable(), key, window) ||
                                              (total == 1 && contains(loneWakeSoundAlikeTable(), key, window)));
            // A sound-alike is not also counted as close, so its sameFirstLetter stays false:
            // "Powell" is listed for "power" and scores only 4/6, while "powe" scores 4/5 and gets
            // true.
            bool close = !soundAlike && textSimilarity(window, key) >= kCloseSimilarity;
            if (!soundAlike && !close) continue;
            matches.push_back({unicode::droppingLeading(text.substr(words[start + length - 1].range.end), isSeparator),
                               close && firstCharacter(window) == firstCharacter(key), start == 0 && length == total});
        }
    }
    return matches;
}

std::vector<PhraseMatch> spotPhrase(std::string_view text, std::string_view phrase, size_t within) {
    auto wanted = phraseWords(phrase);
    auto words = PhraseMatcher::words(text);
    if (wanted.empty() || words.empty()) return {};
    auto matches = matchPhraseWindows(text, words, wanted, within);
    const std::string commandWord = joinedWords(currentCommandWord());
    if (commandWord == "power") return matches;
    // For "hey quenny", a transcript that lost the greeting still matches through the bare
    // "quenny". The matches of both searches are kept, so "Hey Quenny" can yield the same rest
    // twice.
    if (wanted.size() == 2 && isGreeting(wanted[0]) && wanted[1] == commandWord) {
        auto bare = matchPhraseWindows(text, words, {commandWord}, within);
        matches.insert(matches.end(), bare.begin(), bare.end());
    } else if (wanted == std::vector<std::string>{commandWord} && words.size() >= 2 && isGreeting(words[0].word)) {
        // kAnyStartWord is the largest size_t, so adding 1 would wrap to 0 and search nothing.
        auto wider = matchPhraseWindows(text, words, wanted, within == kAnyStartWord ? within : within + 1);
        // The wider search repeats the starts of the first one in the same order, so its first
        // matches.size() entries are already there and only what follows them is appended.
        matches.insert(matches.end(), wider.begin() + static_cast<std::ptrdiff_t>(std::min(matches.size(), wider.size())),
                       wider.end());
    }
    return matches;
}

}  // namespace quendra
