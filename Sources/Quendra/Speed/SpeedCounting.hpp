#pragma once
// What a dictation adds to the speed log: its count in words (or Japanese characters), whether it
// counts at all, and the seconds it is timed over.
#include "Sources/Quendra/Settings/SpeedUnit.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quendra::YourSpeed {

struct Count {
    SpeedUnit unit = SpeedUnit::words;
    int64_t count = 0;
    bool operator==(const Count&) const = default;
};

// The text trimmed of blanks and line breaks: its non-blank characters when it looks Japanese,
// else its words (`countWords`), so punctuation alone counts 0.
Count wordCount(std::string_view text);

// What the finish knows of a delivered dictation.
struct Dictation {
    std::string_view text;
    bool pasted = false;      // into the app in front (a text left on the clipboard is not)
    bool tracking = false;    // the trackSpeed setting
    bool command = false;     // a voice command or a rewrite of the selection
    bool cancelled = false;
    bool snippet = false;     // the text came from a snippet
};
// Only a pasted dictation with tracking on, neither command, cancelled nor snippet, and at least
// one word counts.
bool counts(const Dictation& dictation);

// The seconds a dictation is timed over: the recording's length (0 when negative), or the
// speaking seconds when they are above 0 and not longer.
double recordingSeconds(double recordingLength, std::optional<double> speakingSeconds);

}  // namespace quendra::YourSpeed
