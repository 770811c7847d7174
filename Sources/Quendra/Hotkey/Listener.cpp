#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/WakePhraseStart.hpp"

namespace quendra {

using foundation::fixedDecimal;

bool Listener::decideSegment(const std::optional<std::string>& text, std::string_view phrase,
                             const std::vector<std::string>& others) {
    if (!text || startsWithPhrase(*text, phrase, others) == PhraseStart::none) return false;
    const std::string letters = phraseLetters(phrase);
    if (letters.empty()) return false;
    const size_t n = phraseWords(phrase).size();
    const auto words = phraseWords(*text);
    for (size_t start = 0; start < std::min<size_t>(2, words.size()); ++start) {
        for (size_t length = n >= 2 ? n - 1 : n; length <= n + 1; ++length) {
            if (start + length > words.size()) break;
            std::string window;
            for (size_t i = start; i < start + length; ++i) window += words[i];
            if (window == letters) return true;
        }
    }
    return false;
}

std::string Listener::quietRetryNote(bool woke, double peakDB, float gain) {
    return "listen test: quiet retry (peak " + fixedDecimal(peakDB, 0) + " dB, gain " + fixedDecimal(gain, 0) +
           "x) -> " + (woke ? "WAKE" : "no wake");
}

std::optional<std::string> Listener::longSpeechNote(double seconds, double peakDB) {
    if (seconds < 6) return std::nullopt;
    return "listen test: no wake, long speech " + fixedDecimal(seconds, 1) + "s (peak " + fixedDecimal(peakDB, 0) +
           " dB)";
}

const SoundAlikeTable& Listener::wakeSoundAlikes() { return wakeSoundAlikeTable(); }

const SoundAlikeTable& Listener::loneWakeSoundAlikes() { return loneWakeSoundAlikeTable(); }

}  // namespace quendra
