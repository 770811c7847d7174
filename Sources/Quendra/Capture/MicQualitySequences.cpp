/*
 * Turns short scripts of levels into meter updates and holds the table of scripts with their
 * expected endings. A run is expanded into 50 ms buffers, each with a level and a peak, and all
 * the runs of a case go through one meter in order. State therefore carries over from the room run
 * to the voice run, which is why many cases open with 10 buffers of room.
 */
#include "Sources/Quendra/Capture/MicQualitySequences.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::MicQualitySequences {
namespace {

// Takes 1.5 times the linear level, so -30 dB gives about 0.047, and caps it at 0.9 so that a loud
// run does not count as clipped. A level of -120 dB gives exactly 0, as in digital silence.
float fittingPeak(float levelDB) {
    if (levelDB <= -120) return 0;
    return std::min(0.9f, std::pow(10.0f, levelDB / 20) * 1.5f);
}

}  // namespace

MicQualityMeter::Reading play(const std::vector<Run>& runs) {
    MicQualityMeter meter;
    for (const auto& run : runs)
        for (int i = 0; i < run.buffers; ++i) {
            // The index restarts with each run, so the room is heard at buffers 3, 7, 11 and so on
            // of that run.
            bool room = run.everyFourthDB != 0 && i % 4 == 3;
            float level = room ? run.everyFourthDB : run.levelDB;
            // A room buffer ignores the scripted peak: in the clipping case three buffers out of
            // four peak at 1.0 and the fourth gets a peak fitting -60 dB.
            float peak = room || run.peak < 0 ? fittingPeak(level) : run.peak;
            meter.update(level, peak, 0.05f);
        }
    return meter.reading();
}

const std::vector<Case>& cases() {
    using Q = MicQuality;
    auto reading = [](Q quality, bool hint) { return MicQualityMeter::Reading{quality, hint, std::nullopt}; };
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. Run length matters as much as level: the faint voice earns its hint after 100
    // buffers (5 s) but not after 40 (2 s).
    static const std::vector<Case> list = {
        {"room noise only", {{60, -70}}, reading(Q::waiting, false)},
        {"voice 40 dB above the room", {{10, -70}, {60, -30, -1, -70}}, reading(Q::good, false)},
        {"voice 20 dB above the room", {{10, -60}, {100, -40, -1, -60}}, reading(Q::fair, false)},
        {"faint voice", {{10, -88}, {100, -76, -1, -88}}, reading(Q::quiet, true)},
        {"faint voice, not long enough for the hint", {{10, -88}, {40, -76, -1, -88}}, reading(Q::quiet, false)},
        {"18 dB above a silent room", {{10, -88}, {100, -70, -1, -88}}, reading(Q::fair, false)},
        {"a voice under -65 dB is fair at best", {{10, -94}, {100, -66, -1, -94}}, reading(Q::fair, false)},
        {"10 dB above a quiet room", {{10, -70}, {40, -60, -1, -70}}, reading(Q::quiet, false)},
        {"10 dB above a noisy room", {{10, -45}, {100, -35, -1, -45}}, reading(Q::noisy, true)},
        {"a loud room before anyone speaks", {{60, -30}}, reading(Q::noisy, false)},
        {"clipping", {{10, -60}, {100, -12, 1.0f, -60}}, reading(Q::tooLoud, true)},
        {"one clipped buffer in good speech", {{10, -70}, {30, -30, -1, -70}, {1, -30, 1.0f}, {30, -30, -1, -70}},
         reading(Q::good, false)},
        {"digital silence", {{50, -120}}, reading(Q::noSignal, true)},
        {"1.5 s of digital silence", {{30, -120}}, reading(Q::waiting, false)},
        {"silence after a voice", {{40, -25, -1, -65}, {60, -120}}, reading(Q::good, false)},
        {"a pause keeps the grade", {{40, -30, -1, -70}, {80, -70}}, reading(Q::good, false)},
        {"a quarter second of loud room", {{40, -30, -1, -70}, {5, -30}}, reading(Q::good, false)},
        {"a loud room that stays", {{40, -30, -1, -70}, {60, -30}}, reading(Q::noisy, false)},
        {"speaking up recovers", {{10, -88}, {80, -70, -1, -88}, {60, -30, -1, -88}}, reading(Q::good, false)},
    };
    return list;
}

}  // namespace quendra::MicQualitySequences
