// The diarizer timeline's applyChunk over a stream of 80 ms frames in 1 s chunks (12 or 13
// finalized frames and a 7-frame look-ahead, 4 speaker slots, speakers taking turns), with the
// stored predictions bounded by maxStoredFrames: the time per chunk after an hour of stream is
// the time per chunk at its start.
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kSlots = 4;
constexpr std::int64_t kLookAhead = 7;

// Frames of 1 s chunk number `chunk`: 12.5 frames a second, so 12 and 13 in turn.
std::int64_t framesOf(std::int64_t chunk) { return chunk % 2 ? 13 : 12; }

// Slot s speaks in its own 6 s of every 24 s; the others are quiet.
float activity(std::int64_t frame, std::int64_t slot) {
    return (frame / 75) % kSlots == slot ? 0.85f : 0.05f;
}

struct Stream {
    velomir::DiarizerTimeline timeline;
    std::int64_t chunk = 0;
    std::int64_t frame = 0;

    Stream() : timeline(config()) {}
    static velomir::DiarizerTimelineConfig config() {
        auto config = velomir::DiarizerTimelineConfig::withSpeakers(kSlots, 0.08f);
        config.maxStoredFrames = 1000;
        config.minFramesOff = 3;
        return config;
    }
    velomir::DiarizerChunkResult next() {
        const std::int64_t frames = framesOf(chunk);
        std::vector<float> finalized, tentative;
        for (std::int64_t f = 0; f < frames + kLookAhead; ++f)
            for (std::int64_t s = 0; s < kSlots; ++s) (f < frames ? finalized : tentative).push_back(activity(frame + f, s));
        auto result = velomir::DiarizerChunkResult::make(frame, std::move(finalized), frames, std::move(tentative), kLookAhead);
        frame += frames;
        ++chunk;
        return result;
    }
    void apply(const velomir::DiarizerChunkResult& result) {
        auto held = timeline.lock();
        benchmark::DoNotOptimize(timeline.applyChunk(result, held));
    }
};

// Arg: minutes of stream applied before timing starts.
void BM_TimelineApplyChunkAfter(benchmark::State& state) {
    Stream stream;
    for (std::int64_t k = 0; k < state.range(0) * 60; ++k) stream.apply(stream.next());
    for (auto _ : state) {
        state.PauseTiming();
        const auto chunk = stream.next();
        state.ResumeTiming();
        stream.apply(chunk);
    }
    state.counters["stored_values"] = double(stream.timeline.finalizedPredictions().size());
}

// One hour, 3600 chunks, per iteration.
void BM_TimelineOneHour(benchmark::State& state) {
    for (auto _ : state) {
        Stream stream;
        for (int k = 0; k < 3600; ++k) stream.apply(stream.next());
        benchmark::DoNotOptimize(stream.timeline.numFinalizedFrames());
    }
    state.counters["chunks_per_second"] = benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_TimelineApplyChunkAfter)->Arg(0)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimelineOneHour)->Unit(benchmark::kMillisecond);
