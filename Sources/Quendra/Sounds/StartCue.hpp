#pragma once
// How one dictation's start sound is played: the usual sound as soon as the microphone hears
// something; the wake variant after the wake phrase, held back while the user is still talking
// so that it does not end up in the recording (at 0.6 s it plays all the same).
#include <optional>

namespace quendra {

struct StartCue {
    enum class Sound { usual, wake };
    static constexpr double wakeLatest = 0.6;   // seconds after the start
    static constexpr double quietLevel = 0.35;  // a level below this is quiet
    static constexpr double quietFor = 0.15;    // seconds of quiet before a wake sound

    std::optional<Sound> sound;  // none: no start sound
    bool afterSpeech = false;    // speech followed the wake phrase directly
    std::optional<double> quietSince;

    // Whether the sound plays on this tick; `elapsed` in seconds since the start, `level` 0 to 1.
    bool shouldPlay(bool micReady, double elapsed, float level);
    bool operator==(const StartCue&) const = default;
};

}  // namespace quendra
