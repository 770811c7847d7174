#pragma once
// Timed text for the Paraformer recognizer's tokens. The frame weights, repeated at 20 ms steps
// (three per 60 ms frame), fire once per token; each token's span is then the run of loud 10 ms
// frames nearest its fire time within reach of the next one, or, without one, a span of its
// expected length after the previous token's end. Word pieces ("he@@" + "▁llo") are joined into
// one segment; the word-start mark "▁" is dropped.
#include <span>
#include <string>
#include <vector>

namespace velomir {

struct TimestampedSegment {
    double startTime = 0;  // seconds from the clip's start
    double endTime = 0;
    std::string text;
    bool operator==(const TimestampedSegment&) const = default;
};

// The root-mean-square of each whole frame of sampleRate × frameSeconds samples (at least 1);
// nothing when that is not shorter than the samples. A partial last frame is dropped.
std::vector<float> frameRms(std::span<const float> samples, double sampleRate, double frameSeconds);

// The centred moving average, `window` / 2 values either side, fewer at the ends; the values as
// they are for a window of 1 or less or of at least their number.
std::vector<float> movingAverage(std::span<const float> values, int window);

// The sorted values' element at fraction × (count − 1), truncated (the lower middle for an even
// median); 0 for no values.
float percentile(std::span<const float> values, float fraction);

// The segments of the decoded token texts (ids below 3, unknown ids and empty texts already left
// out) over the clip's frame weights and its 16 kHz samples.
std::vector<TimestampedSegment> timestampedSegments(const std::vector<std::string>& tokens,
                                                    std::span<const float> alphas, std::span<const float> samples);

}  // namespace velomir
