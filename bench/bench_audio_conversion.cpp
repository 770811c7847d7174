// One hour of 44.1 kHz stereo audio to 16 kHz mono float: our converters against the ffmpeg tool
// doing the same conversion to raw float. The counter "vs_ffmpeg" is our time over ffmpeg's
// (below 1: faster than ffmpeg).
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Holds the input file and the ffmpeg time that both benchmarks are compared with. The folder has
// to stay declared before wav, whose initializer reads it.
struct HourOfAudio {
    audiofixtures::TemporaryFolder folder;
    std::filesystem::path wav = folder / "hour.wav";
    double ffmpegSeconds = 0;

    HourOfAudio() {
        audiofixtures::writeToneWAV(wav, 44100, {1000, 300}, 3600.0);
        // The clock covers the whole child process, so ffmpeg's start-up and its writing of the
        // raw file count in its time.
        const auto start = std::chrono::steady_clock::now();
        auto result = foundation::runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                              wav.string(), "-ac", "1", "-ar", "16000", "-f", "f32le",
                                              (folder / "hour.raw").string()});
        ffmpegSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.succeeded()) throw std::runtime_error("ffmpeg failed: " + result.standardError);
        // Only the time is needed from here on; the raw hour takes 3600 × 16,000 × 4 bytes, about
        // 230 MB.
        std::filesystem::remove(folder / "hour.raw");
    }
};

HourOfAudio& hour() {
    // Built on the first call and then shared, so ffmpeg runs once however many rows ask for it.
    static HourOfAudio audio;
    return audio;
}

template <typename Convert>
void measure(benchmark::State& state, Convert convert) {
    // Fetched before the loop, which keeps the fixture's set-up out of the measured time.
    auto& audio = hour();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(convert(audio.wav));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ffmpeg_s"] = audio.ffmpegSeconds;
    // The mean time of one conversion over the single ffmpeg run: 3 s against ffmpeg's 4 s gives
    // 0.75.
    state.counters["vs_ffmpeg"] = total / double(state.iterations()) / audio.ffmpegSeconds;
}

void BM_InMemoryFileConversion(benchmark::State& state) {
    velomir::AudioConverter converter;
    measure(state, [&](const std::filesystem::path& path) { return converter.resampleAudioFile(path).size(); });
}

void BM_DiskBackedFileConversion(benchmark::State& state) {
    measure(state, [](const std::filesystem::path& path) {
        // The cleanup runs inside the timed call and so counts in the result; the sample count is
        // read after it and must still be valid then.
        auto [source, seconds] = velomir::AudioSourceFactory().makeDiskBackedSource(path, 16000);
        source.cleanup();
        return source.sampleCount();
    });
}

// A single pass, set against a single ffmpeg run.
BENCHMARK(BM_InMemoryFileConversion)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DiskBackedFileConversion)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
