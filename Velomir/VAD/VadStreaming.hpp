#pragma once
// Speech start and end events from a live stream of chunks: the caller keeps the whole stream
// state and hands it back with every chunk, so one manager can drive any number of streams.
#include "Velomir/VAD/VadTypes.hpp"

#include <cstdint>
#include <optional>

namespace velomir {

struct VadStreamState {
    VadState modelState;
    bool triggered = false;  // inside speech: a start was emitted and no end yet
    // Stream position at the end of the first silent chunk of the current pause.
    std::optional<std::int64_t> tempEndSample;
    std::int64_t processedSamples = 0;  // samples fed so far

    static VadStreamState initial() { return {}; }
    bool operator==(const VadStreamState&) const = default;
};

struct VadStreamEvent {
    enum class Kind { speechStart, speechEnd };
    Kind kind = Kind::speechStart;
    std::int64_t sampleIndex = 0;  // position in the stream at 16 kHz
    std::optional<double> time;    // seconds, when asked for

    bool isStart() const { return kind == Kind::speechStart; }
    bool isEnd() const { return kind == Kind::speechEnd; }
    bool operator==(const VadStreamEvent&) const = default;
};

struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;  // at most one per chunk
    float probability = 0;
};

}  // namespace velomir
