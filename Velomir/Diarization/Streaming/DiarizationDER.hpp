#pragma once
// The diarization error rate: speaker turns scored against reference turns on a frame grid of a
// given step, with a forgiveness collar (its total width, half on each side of every reference
// boundary) and the best one-to-one mapping of hypothesis speakers to reference speakers.
// Counts are taken per frame and turned into seconds at the end, so every figure is a whole
// multiple of the step.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velomir {

struct DERSpeakerSegment {
    std::string speaker;
    double start = 0;  // seconds
    double end = 0;
    bool operator==(const DERSpeakerSegment&) const = default;
};

struct DERResult {
    double der = 0;  // (confusion + false alarm + miss) / total reference speech; 0 without any
    double confusion = 0;
    double falseAlarm = 0;
    double miss = 0;
    double totalRefSpeech = 0;  // per speaker: two overlapping speakers count twice
    std::map<std::string, std::string> mapping;  // hypothesis label to reference label
};

namespace DiarizationDER {

// std::invalid_argument naming the value for a step not above 0, a negative collar, a time that
// is not finite, or a grid too large to hold; nothing large is allocated before the checks.
DERResult compute(const std::vector<DERSpeakerSegment>& reference, const std::vector<DERSpeakerSegment>& hypothesis,
                  double step, double collar);
// One flag per frame, true where the frame is scored. The same refusals, and a negative or
// unholdable frame count.
std::vector<bool> collarMask(const std::vector<DERSpeakerSegment>& reference, std::int64_t numFrames, double step,
                             double collar);

}  // namespace DiarizationDER
}  // namespace velomir

template <>
struct std::hash<velomir::DERSpeakerSegment> {
    std::size_t operator()(const velomir::DERSpeakerSegment& segment) const noexcept {
        std::size_t seed = std::hash<std::string>()(segment.speaker);
        for (double time : {segment.start, segment.end})
            seed ^= std::hash<double>()(time) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
