#pragma once
// How the diarizer groups print a timeline's finalized segments: "segment SLOT [NAME] [START,
// END) S-E s" each, "no segments" for none.
namespace velomir {
class DiarizerTimeline;
}

namespace velomirdev {

void printFinalizedSegments(const velomir::DiarizerTimeline& timeline);

}  // namespace velomirdev
