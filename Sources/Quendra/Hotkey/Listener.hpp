#pragma once
// The always-on wake-phrase listener. For now it holds the decisions its checks share: whether a
// retried stretch holds exactly the wake phrase, the log notes of a quiet retry and of a long
// stretch without a wake, and the wake sound-alike tables.
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class Listener {
public:
    // The text starts with the phrase and spells its letters exactly at its first or second
    // word ("hey quen ny" and "heyquenny" for "hey quenny", not "heyquenni").
    static bool decideSegment(const std::optional<std::string>& text, std::string_view phrase,
                              const std::vector<std::string>& others);

    // "listen test: quiet retry (peak -50 dB, gain 32x) -> WAKE" (or "-> no wake").
    static std::string quietRetryNote(bool woke, double peakDB, float gain);
    // The note for a stretch of 6 s or more that did not wake; nothing for a shorter one.
    static std::optional<std::string> longSpeechNote(double seconds, double peakDB);

    // Each known command word with the words heard for it in the wake phrase, or on its own.
    static const SoundAlikeTable& wakeSoundAlikes();
    static const SoundAlikeTable& loneWakeSoundAlikes();
};

}  // namespace quendra
