#pragma once
// Seconds of speech in a recording: speech buffers add their length, and a pause shorter than
// 2 s between two stretches of speech counts as speaking too.
namespace quendra {

struct SpeakingClock {
    double seconds = 0;  // speech so far
    double gap = 0;      // non-speech since the last speech
    bool started = false;

    // A length that is not above 0 changes nothing.
    void advance(bool heard, double length);
};

}  // namespace quendra
