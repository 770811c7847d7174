#pragma once
// The watch over a hands-free recording started by the wake phrase: it ends after a minute
// without new words, or after ten minutes in all. The live checks note every live text; the
// recording's one-second timer asks whether the end is due. Main thread only.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

struct HandsFreeWatch {
    using Clock = std::chrono::system_clock;

    Clock::time_point started;
    Clock::time_point lastChange;
    std::string lastText;  // lower-cased words joined by single blanks
    bool heardAny = false;
    bool operator==(const HandsFreeWatch&) const = default;

    static HandsFreeWatch startingAt(Clock::time_point now) { return {now, now, {}, false}; }

    // Counts the text as new speech when its words differ from the last text's.
    void note(std::string_view text, Clock::time_point now);
    // Whether the recording should end now: true when it reached the 10 min limit, false when
    // nothing new was heard for 60 s, nothing while it goes on.
    std::optional<bool> endDue(Clock::time_point now) const;

    static std::string endMessage(bool reachedLimit);
};

}  // namespace quendra
