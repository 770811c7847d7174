#pragma once
// The Nemotron 3 diarizer's carried state (speaker cache and FIFO of pre-encoded frames, each
// with its speaker probabilities, filled from the front at full capacity) and its results: a
// chunk's 10 ms speaker probabilities and speaker segments.
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"

#include <vector>

namespace velomir {

struct Nemotron3StreamingState {
    std::vector<float> spkcache;       // spkcacheLen x preEncoderDims; rows past spkcacheLength zero
    int spkcacheLength = 0;
    std::vector<float> spkcachePreds;  // spkcacheLen x numSpeakers
    bool spkcacheCompressed = false;
    std::vector<float> fifo;           // fifoLen x preEncoderDims; rows past fifoLength zero
    int fifoLength = 0;
    std::vector<float> fifoPreds;      // fifoLen x numSpeakers

    Nemotron3StreamingState() = default;
    explicit Nemotron3StreamingState(const Nemotron3Config& config);
    bool operator==(const Nemotron3StreamingState&) const = default;
};

struct Nemotron3ChunkResult {
    std::vector<float> probabilities;  // frameCount x numSpeakers, one row per 10 ms frame
    int frameCount = 0;
    int numSpeakers = 0;
    bool operator==(const Nemotron3ChunkResult&) const = default;
};

struct Nemotron3Segment {
    int speakerIndex = 0;
    float startSeconds = 0;
    float endSeconds = 0;
    bool operator==(const Nemotron3Segment&) const = default;
};

}  // namespace velomir
