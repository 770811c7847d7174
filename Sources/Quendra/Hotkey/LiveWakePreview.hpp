#pragma once
// What the bar shows of the live text of a dictation the wake phrase started: the recording begins
// with the listener's audio, so its transcript begins with the wake phrase (or a mishearing of it),
// which is not dictated text. Pure; the live checks and the self-tests use the same rules.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace quendra::LiveWakePreview {

// Show this text as the live line.
struct Show {
    std::string text;
    bool operator==(const Show&) const = default;
};
// The phrase was not found, but the audio begins with this many samples of the listener's:
// transcribe it again without them and show that.
struct AfterWakeAudio {
    size_t dropFirst = 0;
    bool operator==(const AfterWakeAudio&) const = default;
};
// Only the wake phrase has been heard so far.
struct NothingYet {
    bool operator==(const NothingYet&) const = default;
};
using Step = std::variant<Show, AfterWakeAudio, NothingYet>;

// The text after the wake phrase, without leading blanks and punctuation and with its first
// character upper-cased; nothing yet when nothing is left.
Step step(std::string_view after);

// The step for a live text whose audio began with `wakeAudioSamples` samples of the listener.
Step preview(std::string_view live, std::string_view wakePhrase, size_t wakeAudioSamples);

}  // namespace quendra::LiveWakePreview
