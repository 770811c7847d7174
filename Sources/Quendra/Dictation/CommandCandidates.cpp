/*
 * Decides whether the live text of a dictation ended by a command offers a second reading,
 * comparing texts by their word keys so that case and punctuation do not count.
 */
#include "Sources/Quendra/Dictation/CommandCandidates.hpp"

#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {
namespace {

// The blanks at both ends make a plain search match whole words: " quennycancel the inbox " does
// not contain " quenny cancel ".
std::string padded(std::string_view text) {
    std::string out = " ";
    out.append(wordKey(text)).append(" ");
    return out;
}

}  // namespace

bool containsSpokenCancel(std::string_view text) {
    if (DictationCancel::spokenCancel(text)) return true;
    std::string key = padded(text);
    for (const auto& phrase : DictationCancel::cancelPhrases())
        if (key.find(padded(phrase)) != std::string::npos) return true;
    return false;
}

std::optional<std::string> liveCommandAlternative(std::string_view reason, const std::optional<std::string>& liveText,
                                                  const std::optional<std::string>& finalCandidate,
                                                  std::string_view wakePhrase) {
    if (reason != "command" || !liveText) return std::nullopt;
    if (containsSpokenCancel(*liveText)) return std::nullopt;
    auto spots = spotPhrase(*liveText, wakePhrase, 2);
    std::string candidate = spots.empty() ? *liveText : spots.front().rest;
    std::string key = wordKey(candidate);
    if (key.empty()) return std::nullopt;
    // A missing final candidate compares as an empty key, which cannot equal the non-empty key
    // here.
    if (key == wordKey(finalCandidate.value_or(""))) return std::nullopt;
    return candidate;
}

}  // namespace quendra
