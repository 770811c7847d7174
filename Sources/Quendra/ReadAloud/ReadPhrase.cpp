/*
 * Tells read requests from dictation by covering the heard words, from first to last, with known
 * phrases and fillers. `asksToWarmVoice` is the entry for live text: it goes through
 * `isReadRequest` after a wake word, otherwise directly to `isReadPhrase`. `isReadPhrase` builds
 * its candidates from the built-in phrases, the `spellings` of the user's phrase and the fillers.
 * `isCommandRead` stands apart and compares exactly against a short list of mishearings. The
 * command word in force is read anew on each call, so results follow the setting.
 */
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"

#include <algorithm>
#include <array>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/BuiltInReadPhrases.hpp"
#include "Sources/Quendra/ReadAloud/PhraseWords.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra::ReadAloud {
namespace {

constexpr double readSimilarity = 0.85;

// Fillers may stand around or between phrases but never make a request on their own.
const std::vector<std::string>& readFillers() {
    static const std::vector<std::string> fillers{"please", "now", "send it"};
    return fillers;
}

std::vector<std::string> wordsOf(std::string_view text) { return phraseWords(text); }

// Lower case, every character that is neither a letter nor a digit a word break.
std::string asWords(std::string_view text) { return unicode::joined(wordsOf(text), " "); }

// The number of words also sets how many heard words the candidate is compared with and uses up.
struct Candidate {
    std::vector<std::string> words;
    bool filler = false;
};

}  // namespace

std::vector<std::string> spellings(std::string_view phrase) {
    auto words = wordsOf(phrase);
    if (words.empty()) return {};
    // A single word gets no sound-alikes, even when it is the command word.
    if (words.size() == 1) return {words[0]};
    std::string commandWord = unicode::lowercased(CommandWord::current());
    // Sound-alikes are added only to phrases that begin with the command word. Other phrases keep
    // their one normalized spelling.
    if (words[0] != commandWord) return {unicode::joined(words, " ")};

    std::vector<std::vector<std::string>> alternatives;
    for (size_t index = 0; index < words.size(); ++index) {
        std::vector<std::string> forms{words[index]};
        auto alikes = index == 0 ? CommandWord::Variants::of(words[0]).inPhrase : soundAlikesOf(words[index]);
        forms.insert(forms.end(), alikes.begin(), alikes.end());
        // Brought to the same form as the heard words. A sound-alike may become several words
        // here.
        for (auto& form : forms) form = asWords(form);
        alternatives.push_back(std::move(forms));
    }
    // Starts with one empty combination, not an empty list, since each round extends what is there
    // and would otherwise produce nothing. With 3 forms of the first word and 2 of the second, the
    // rounds give 3 and then 6 combinations, so 12 spellings.
    std::vector<std::vector<std::string>> combinations{{}};
    for (const auto& forms : alternatives) {
        std::vector<std::vector<std::string>> longer;
        for (const auto& start : combinations)
            for (const auto& form : forms) {
                auto next = start;
                next.push_back(form);
                longer.push_back(std::move(next));
            }
        combinations = std::move(longer);
    }
    std::vector<std::string> result;
    for (const auto& combination : combinations) {
        result.push_back(unicode::joined(combination, " "));
        std::string runTogether;
        // Spaces inside a form are removed too, so the run-together spelling is a single word and
        // can match a phrase heard as one.
        for (const auto& part : combination) runTogether += unicode::replacingOccurrences(part, " ", "");
        result.push_back(runTogether);
    }
    return result;
}

bool isReadPhrase(std::string_view heardText, std::string_view readPhrase, bool includeBuiltIns) {
    auto heard = wordsOf(heardText);
    if (heard.empty()) return false;
    std::string commandWord = unicode::lowercased(CommandWord::current());
    const auto& greetings = CommandWord::greetings();
    // Drops a greeting said before the command word, so that the phrase itself comes first. For
    // the command word "power" the greeting stays in the text.
    if (heard.size() >= 2 && commandWord != "power" &&
        std::find(greetings.begin(), greetings.end(), heard[0]) != greetings.end() && heard[1] == commandWord)
        heard.erase(heard.begin());

    std::vector<Candidate> candidates;
    auto add = [&candidates](const std::string& phrase, bool filler) {
        candidates.push_back({unicode::splitOmittingEmpty(phrase, ' '), filler});
    };
    if (includeBuiltIns)
        for (const auto& phrase : builtInReadPhrases()) add(phrase, false);
    for (const auto& spelling : spellings(readPhrase)) add(spelling, false);
    for (const auto& filler : readFillers()) add(filler, true);
    // Longer candidates come first, and only a strictly better similarity replaces the choice
    // below, so the longer one wins a tie. The stable sort keeps built-in phrases ahead of the
    // user's spellings, and those ahead of fillers, at equal length.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.words.size() > b.words.size(); });

    size_t at = 0;
    bool request = false;
    while (at < heard.size()) {
        size_t remaining = heard.size() - at;
        double best = -1;
        const Candidate* chosen = nullptr;
        for (const auto& candidate : candidates) {
            // An empty candidate would use up no words and the loop could go on forever. One
            // longer than the remaining words would read past the end.
            if (candidate.words.empty() || candidate.words.size() > remaining) continue;
            std::vector<std::string> leading(heard.begin() + long(at), heard.begin() + long(at + candidate.words.size()));
            double similarity = textSimilarity(unicode::joined(candidate.words, " "), unicode::joined(leading, " "));
            if (similarity > best) {
                best = similarity;
                chosen = &candidate;
            }
        }
        // The best match at this position is final, with no going back to try another. One stretch
        // below 0.85 rejects the whole text.
        if (!chosen || best < readSimilarity) return false;
        // For "power read please", "power read" moves on by 2 words and "please" by 1, which
        // reaches the end. The result is true because one of the two was not a filler.
        at += chosen->words.size();
        request = request || !chosen->filler;
    }
    return request;
}

bool isCommandRead(std::string_view heard, std::string_view readPhrase) {
    static const std::vector<std::string> misheardTails{"weed lost", "remote", "rate"};
    const std::string commandWord = unicode::lowercased(CommandWord::current());
    // These mishearings belong to the command word followed by "read", so any other read phrase
    // turns the check off.
    if (asWords(readPhrase) != commandWord + " read") return false;
    auto words = wordsOf(heard);
    if (words.empty()) return false;
    const auto alikes = CommandWord::Variants::of(commandWord).beforePunctuation;
    if (words[0] != commandWord && std::find(alikes.begin(), alikes.end(), words[0]) == alikes.end()) return false;
    words.erase(words.begin());
    // All the words after the command word must equal a tail. "Power rate" passes, while "power
    // rate limit" leaves "rate limit" and does not.
    return std::find(misheardTails.begin(), misheardTails.end(), unicode::joined(words, " ")) != misheardTails.end();
}

bool isReadRequest(std::string_view heard, std::string_view wakePhrase, std::string_view readPhrase) {
    auto spots = spotPhrase(heard, wakePhrase, 2);
    // When the wake phrase isn't found, the whole text is judged, since live text may lack it.
    std::string rest = spots.empty() ? std::string(heard) : spots.front().rest;
    // The wake phrase alone is no request. Stopping here also keeps the last line from testing
    // just the wake phrase it adds itself.
    if (wordsOf(rest).empty()) return false;
    if (isReadPhrase(rest, readPhrase, true)) return true;
    // The user's phrase may begin with the wake phrase that was just cut off: "read" alone can
    // miss "power read", while "Power read" matches it.
    return isReadPhrase(std::string(wakePhrase) + " " + rest, readPhrase, true);
}

bool asksToWarmVoice(std::string_view heard, bool readPhraseActive, bool startedByWake, std::string_view wakePhrase,
                     std::string_view readPhrase) {
    // Both cheap checks come before any candidates are built, which helps as live text can be
    // checked repeatedly.
    if (!readPhraseActive || splitWords(unicode::lowercased(heard)).empty()) return false;
    return startedByWake ? isReadRequest(heard, wakePhrase, readPhrase) : isReadPhrase(heard, readPhrase, true);
}

std::string offMessage() { return commandWordDisplay(CommandWord::current()) + " Read is off. Turn it on in Settings."; }

}  // namespace quendra::ReadAloud
