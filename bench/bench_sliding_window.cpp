// A live stream through the sliding-window recognizer on the small generated recognizer set,
// handed over in 100 ms buffers at a pace of real time (argument 1) or faster (10 = ten times
// real time). Counters: window_latency_ms is the mean time from handing over a window's last
// sample (or finish() for the windows of the end of input) to its update; queued_ms the longest
// such wait, that is how far the input queue grew behind the recognizer. The toy set's encoder is
// the identity, so this measures the stream's own costs around the window decode.
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <unistd.h>

namespace sliding_window_bench {

using namespace velomir;
using Clock = std::chrono::steady_clock;

constexpr int kStreamSamples = 24 * 16000;
constexpr int kBufferSamples = 1600;

struct StreamFixture {
    StreamFixture()
        : folder(std::filesystem::temp_directory_path() / ("bench-sliding-window-" + std::to_string(::getpid()))),
          models(testing::makeScriptedModelSet(folder, AsrModelVersion::v3)) {
        std::vector<testing::ScriptedToken> tokens;
        for (int frame = 2; frame < kStreamSamples / 1280; frame += 4) tokens.push_back({frame, testing::Slot(frame / 4 % 5)});
        samples = testing::scriptedSamples(kStreamSamples, tokens);
    }
    ~StreamFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    AsrModels models;
    std::vector<float> samples;
};

StreamFixture& streamFixture() {
    static StreamFixture shared;
    return shared;
}

void BM_SlidingWindowStream_ToyModels(benchmark::State& state) {
    auto& f = streamFixture();
    const auto pace = std::chrono::microseconds(100000 / state.range(0));
    const auto format = *avfoundation::AVAudioFormat::make(avfoundation::AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, false);
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    double latencySum = 0, longest = 0;
    int windows = 0;
    for (auto _ : state) {
        SlidingWindowAsrManager manager(config);
        manager.loadModels(f.models);
        const auto updates = manager.transcriptionUpdates();
        std::vector<Clock::time_point> arrivals;
        std::thread reader([&] {
            while (updates->next()) arrivals.push_back(Clock::now());
        });
        manager.start();
        std::vector<Clock::time_point> handedOver;  // per buffer
        auto next = Clock::now();
        for (int at = 0; at < kStreamSamples; at += kBufferSamples) {
            std::this_thread::sleep_until(next);
            next += pace;
            auto buffer = avfoundation::AVAudioPCMBuffer::make(format, kBufferSamples);
            buffer->setFrameLength(kBufferSamples);
            std::copy_n(f.samples.begin() + at, kBufferSamples, buffer->floatChannelData()[0]);
            manager.streamAudio(*buffer);
            handedOver.push_back(Clock::now());
        }
        const auto finishing = Clock::now();
        benchmark::DoNotOptimize(manager.finish());
        updates->finish();
        reader.join();
        // Streaming windows end at C + R + k × C; the rest were decoded after finish().
        for (size_t k = 0; k < arrivals.size(); ++k) {
            const long long end = config.chunkSamples() + config.rightContextSamples() + (long long)k * config.chunkSamples();
            const auto from = end <= kStreamSamples ? handedOver[size_t(end / kBufferSamples) - 1] : finishing;
            const double waited = std::chrono::duration<double, std::milli>(arrivals[k] - from).count();
            latencySum += waited;
            longest = std::max(longest, waited);
            ++windows;
        }
    }
    state.counters["window_latency_ms"] = windows ? latencySum / windows : 0;
    state.counters["queued_ms"] = longest;
}
BENCHMARK(BM_SlidingWindowStream_ToyModels)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace sliding_window_bench
