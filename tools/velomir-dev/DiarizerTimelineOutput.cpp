/*
 * Prints the finalized segments grouped by speaker, not merged into one order by time.
 */
#include "tools/velomir-dev/DiarizerTimelineOutput.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include <iostream>

namespace velomirdev {

void printFinalizedSegments(const velomir::DiarizerTimeline& timeline) {
    using foundation::fixedDecimal;
    std::size_t printed = 0;
    for (const auto& [index, speaker] : timeline.speakers()) {
        const auto name = speaker->name();
        for (const auto& segment : speaker->finalizedSegments()) {
            // The end frame is exclusive: "[3, 7)" covers frames 3 to 6. A speaker without a name
            // gets no extra space.
            std::cout << "segment " << index << (name ? " " + *name : std::string()) << " [" << segment.startFrame << ", "
                      << segment.endFrame << ") " << fixedDecimal(segment.startTime(), 2) << "-"
                      << fixedDecimal(segment.endTime(), 2) << " s\n";
            ++printed;
        }
    }
    // Counts segments, not speakers, so a timeline whose speakers have none finalized also prints
    // this.
    if (printed == 0) std::cout << "no segments\n";
}

}  // namespace velomirdev
