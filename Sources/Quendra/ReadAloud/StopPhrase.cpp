/*
 * Finds a spoken stop phrase at the end of what was heard, and tells whether such a phrase is only
 * the text being read aloud. Both functions split their input with `phraseWords` and compare words
 * run together without spaces, so it doesn't matter where the recognizer put its word breaks.
 * `stopCommand` works backwards from the last word, while `isEcho` slides over a window of the
 * text around the read position. They share no state; the command word is looked up afresh at each
 * `stopCommand` call.
 */
#include "Sources/Quendra/ReadAloud/StopPhrase.hpp"

#include <algorithm>

#include "Platform/Unicode/UTF16Offsets.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/PhraseWords.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

namespace quendra::ReadAloud {
namespace {

// Lowest `textSimilarity` that counts as a match; a score equal to the limit passes, here and for
// the echo.
constexpr double kWakeWordSimilarity = 0.75;
constexpr double kEchoSimilarity = 0.7;
constexpr long kEchoUnitsBefore = 400;
constexpr long kEchoUnitsAfter = 150;

std::vector<std::string> stopWords() {
    std::vector<std::string> words{"stop"};
    auto alikes = soundAlikesOf("stop");
    words.insert(words.end(), alikes.begin(), alikes.end());
    return words;
}

// The caller keeps `from + count` within the list; there is no check here.
std::string runTogether(const std::vector<std::string>& words, size_t from, size_t count) {
    std::string joined;
    for (size_t i = from; i < from + count; ++i) joined += words[i];
    return joined;
}

// The words of the read text the echo may stand in.
std::string_view echoWindow(std::string_view text, std::optional<long> position) {
    if (!position) return text;
    const long length = long(unicode::utf16Length(text));
    // The position is cut to the text's length before 400 is taken off, so one past the end still
    // gives the last 400 units.
    const long start = std::max(0L, std::min(*position, length) - kEchoUnitsBefore);
    // A negative position counts as 0: -5 gives the window 0 to 150.
    const long end = std::min(*position < 0 ? kEchoUnitsAfter : *position + kEchoUnitsAfter, length);
    if (end <= start) return {};
    // Positions count UTF-16 units but `substr` counts bytes, so both ends are converted.
    const size_t from = unicode::byteOffsetOfUTF16(text, size_t(start));
    return text.substr(from, unicode::byteOffsetOfUTF16(text, size_t(end)) - from);
}

}  // namespace

std::optional<std::string> stopCommand(std::string_view heard, std::string_view wakePhrase) {
    auto words = phraseWords(heard);
    while (!words.empty() && (words.back() == "please" || words.back() == "now")) words.pop_back();
    const auto wake = phraseWords(wakePhrase);
    // Without a wake phrase nothing stops the reading, even if the command word was heard.
    if (wake.empty() || words.empty()) return std::nullopt;

    const std::string commandWord = unicode::lowercased(CommandWord::current());
    std::vector<std::string> spellings{runTogether(wake, 0, wake.size()), commandWord};
    for (const auto& alike : CommandWord::Variants::of(commandWord).inPhrase)
        spellings.push_back(unicode::replacingOccurrences(alike, " ", ""));
    const auto isSpelling = [&](const std::string& text) {
        return std::find(spellings.begin(), spellings.end(), text) != spellings.end();
    };

    const std::string& last = words.back();
    const auto stops = stopWords();
    // One run-together word: "powerstop" less "stop" leaves "power", which must equal a spelling
    // exactly. A bare "stop" is too short for this and goes on to the check below.
    for (const auto& stop : stops)
        if (last.size() > stop.size() && last.ends_with(stop) && isSpelling(last.substr(0, last.size() - stop.size())))
            return last;

    if (std::find(stops.begin(), stops.end(), last) == stops.end()) return std::nullopt;
    const long wakeCount = long(wake.size());
    // Tries the wake phrase's own word count first, then one more and one fewer in case a word was
    // heard split or joined, then one and two words for the command word.
    for (long length : {wakeCount, wakeCount + 1, wakeCount - 1, 1L, 2L}) {
        // Leaves room for the stop word itself, so "stop" alone finds nothing.
        if (length < 1 || length >= long(words.size())) continue;
        const size_t from = words.size() - 1 - size_t(length);
        const std::string before = runTogether(words, from, size_t(length));
        for (const auto& spelling : spellings)
            if (textSimilarity(before, spelling) >= kWakeWordSimilarity) {
                // Built from the heard words, so "tower stop" is returned as such and `isEcho` can
                // look for what was really heard.
                std::vector<std::string> phrase(words.begin() + long(from), words.end());
                return unicode::joined(phrase, " ");
            }
    }
    return std::nullopt;
}

bool isEcho(std::string_view phrase, std::string_view text, std::optional<long> position) {
    const auto windowWords = phraseWords(echoWindow(text, position));
    const auto heard = phraseWords(phrase);
    const std::string heardTogether = runTogether(heard, 0, heard.size());
    if (heardTogether.empty()) return false;
    const long count = long(heard.size());
    // A run may be one word shorter or longer than the phrase: "powerstop" is one word, yet
    // matches the two words "power stop" in the text.
    for (long run : {count - 1, count, count + 1}) {
        if (run < 1 || run > long(windowWords.size())) continue;
        for (size_t start = 0; start + size_t(run) <= windowWords.size(); ++start)
            if (textSimilarity(runTogether(windowWords, start, size_t(run)), heardTogether) >= kEchoSimilarity)
                return true;
    }
    return false;
}

}  // namespace quendra::ReadAloud
