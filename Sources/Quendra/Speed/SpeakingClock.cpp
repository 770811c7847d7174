/*
 * Holds each pause in gap until the next speech decides whether it counts.
 */
#include "Sources/Quendra/Speed/SpeakingClock.hpp"

namespace quendra {

void SpeakingClock::advance(bool heard, double length) {
    // The negated test turns away NaN as well.
    if (!(length > 0)) return;
    if (heard) {
        seconds += (started && gap < 2.0 ? gap : 0.0) + length;
        gap = 0;
        started = true;
    } else if (started) {
        gap += length;
    }
}

}  // namespace quendra
