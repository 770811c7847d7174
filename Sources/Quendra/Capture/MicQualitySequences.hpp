#pragma once
// Scripted buffer sequences for the quality meter, shared by its unit tests and the self-test:
// runs of 50 ms buffers at a level, optionally with every fourth buffer at the room's level.
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"

#include <string>
#include <vector>

namespace quendra::MicQualitySequences {

struct Run {
    int buffers = 0;
    float levelDB = -120;
    float peak = -1;          // below 0: a peak that fits the level (no clipping)
    float everyFourthDB = 0;  // 0: none; else every fourth buffer is at this level
};

struct Case {
    std::string name;
    std::vector<Run> runs;
    MicQualityMeter::Reading expected;  // quality and hint; the margin is not compared
};

// Feeds the runs to a fresh meter and returns its reading.
MicQualityMeter::Reading play(const std::vector<Run>& runs);
// The meter's reference sequences, each with the grade and hint it must end with.
const std::vector<Case>& cases();

}  // namespace quendra::MicQualitySequences
