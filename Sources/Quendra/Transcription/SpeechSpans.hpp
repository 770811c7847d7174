#pragma once
// The recent stretches of speech the wake listener heard, so that a key-started recording can
// tell how long before the key the user last spoke. No lock: the owner serializes access.
#include "Platform/Foundation/Dates.hpp"

#include <optional>
#include <vector>

namespace quendra {

struct SpeechSpans {
    struct Span {
        foundation::Date start, end;  // start not after end
        bool operator==(const Span&) const = default;
    };

    // In time order; at most maxSpans, none ending more than keepSeconds before the newest end.
    std::vector<Span> spans;

    static constexpr size_t maxSpans = 64;
    static constexpr double keepSeconds = 60;
    static constexpr double joinGapSeconds = 0.05;   // closer stretches are one
    static constexpr double lateStartSeconds = 0.3;  // speech begun this soon after still counts

    // Records `seconds` of speech ending at `end`.
    void add(foundation::Date end, double seconds);
    // Seconds between the last speech and `moment` (0 while still speaking); nothing when no
    // span began by moment + lateStartSeconds.
    std::optional<double> silenceBefore(foundation::Date moment) const;
};

}  // namespace quendra
