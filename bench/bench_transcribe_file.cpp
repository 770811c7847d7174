// The whole file transcription of "--transcribe" (FileTranscription::transcribe with the
// application's engines) on a ten-minute recording, with two generated recognizer sets put in
// the models folder (so nothing is downloaded), split into the stages the command's clock shows:
// reading the audio, preparing the speech model and recognition (in chunks on the worker pool).
//   RealSizeEncoder: the encoder of the real recognizer's size (the 8× subsampling front and 24
//     Conformer blocks of width 1024, drawn weights, about 1.2 GB; see realSizeEncoderLayout);
//     one run.
//   ToyModels: the small scripted set (an identity projection as encoder); two runs.
// Each variant writes its set into the models folder before its first run (not timed); RTFx is
// the recording's seconds per second of the whole transcription.
//
// Measured in a Release build (nproc 8, AMD EPYC, default interpreter threads, the default four
// chunk workers) on a machine loaded by other jobs (load average 10 to 15):
//   RealSizeEncoder   109 s    RTFx 5.5 (real-time factor 0.18)  loading 9.9 s  recognition 98.7 s
//   ToyModels         1.11 s   RTFx 541                          loading 7 ms   recognition 1.04 s
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Sources/Quendra/Transcription/FileTranscription.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quendra::FileTranscription::Stage;

constexpr double recordingSeconds = 600;
constexpr auto kVersion = velomir::AsrModelVersion::ultra;

// A scratch home (models folder, settings) and the recording: a word every half second, written a
// minute at a time.
struct Fixture {
    Fixture() : folder(fs::temp_directory_path() / ("bench-transcribe-file-" + std::to_string(::getpid()))) {
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

        recording = folder / "talk.wav";
        fs::create_directories(folder);
        avfoundation::WAVFileWriter writer(recording, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        const size_t minute = 16000 * 60;
        std::vector<velomir::testing::ScriptedToken> tokens;
        for (int frame = 2; frame < 750; frame += 6) tokens.push_back({frame, velomir::testing::Slot(frame / 6 % 5)});
        const auto block = velomir::testing::scriptedSamples(minute, tokens);
        for (int m = 0; m < int(recordingSeconds / 60); ++m) writer.write(block);
        writer.close();
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Replaces the models folder's set with the one of `layout`.
    void installModels(const mlbundle::RecognizerBundles& layout) const {
        const fs::path cache = velomir::AsrModels::defaultCacheDirectory(kVersion);
        fs::remove_all(cache);
        velomir::testing::writeRepository(cache, kVersion, layout);
    }
    fs::path folder;
    fs::path recording;
};

const Fixture& fixture() {
    static const Fixture shared;
    return shared;
}

void runTranscription(benchmark::State& state, const mlbundle::RecognizerBundles& layout) {
    fixture().installModels(layout);
    std::map<Stage, double> seconds;
    double wholeSeconds = 0;
    size_t words = 0;
    for (auto _ : state) {
        // The clock's rule: a stage runs from its first report to the next stage's first report.
        std::optional<Stage> current;
        const auto start = std::chrono::steady_clock::now();
        auto mark = start;
        auto transcript = quendra::FileTranscription::transcribe(fixture().recording, false, [&](Stage stage, double) {
            if (current == stage) return;
            const auto now = std::chrono::steady_clock::now();
            if (current) seconds[*current] += std::chrono::duration<double>(now - mark).count();
            current = stage;
            mark = now;
        });
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        words = transcript.words.size();
    }
    const double runs = double(state.iterations());
    state.counters["reading_s"] = seconds[Stage::reading] / runs;
    state.counters["model_loading_s"] = seconds[Stage::preparing] / runs;
    state.counters["recognition_s"] = seconds[Stage::transcribing] / runs;
    state.counters["words"] = double(words);
    state.counters["audio_s"] = recordingSeconds;
    state.counters["RTFx"] = recordingSeconds * runs / wholeSeconds;
}

void BM_TranscribeTenMinutes_RealSizeEncoder(benchmark::State& state) {
    runTranscription(state, velomir::testing::realSizeEncoderLayout());
}
BENCHMARK(BM_TranscribeTenMinutes_RealSizeEncoder)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_TranscribeTenMinutes_ToyModels(benchmark::State& state) {
    runTranscription(state, velomir::testing::scriptedLayout());
}
BENCHMARK(BM_TranscribeTenMinutes_ToyModels)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
