// The whole file transcription of "--transcribe" on ten minutes of audio with the small
// generated recognizer set (already in the models folder, so nothing is downloaded), split into
// the stages the command's clock shows: reading the audio, preparing the speech model and
// recognition (in chunks on the worker pool).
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

struct Fixture {
    Fixture() : folder(fs::temp_directory_path() / ("bench-transcribe-file-" + std::to_string(::getpid()))) {
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        velomir::testing::writeScriptedRepository(velomir::AsrModels::defaultCacheDirectory(velomir::AsrModelVersion::ultra),
                                                  velomir::AsrModelVersion::ultra);

        // A word every half second, written a minute at a time.
        recording = folder / "talk.wav";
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
    fs::path folder;
    fs::path recording;
};

void BM_TranscribeTenMinutes(benchmark::State& state) {
    static Fixture fixture;
    std::map<Stage, double> seconds;
    size_t words = 0;
    for (auto _ : state) {
        // The clock's rule: a stage runs from its first report to the next stage's first report.
        std::optional<Stage> current;
        auto mark = std::chrono::steady_clock::now();
        auto transcript = quendra::FileTranscription::transcribe(fixture.recording, false, [&](Stage stage, double) {
            if (current == stage) return;
            const auto now = std::chrono::steady_clock::now();
            if (current) seconds[*current] += std::chrono::duration<double>(now - mark).count();
            current = stage;
            mark = now;
        });
        words = transcript.words.size();
    }
    const double runs = double(state.iterations());
    state.counters["reading_s"] = seconds[Stage::reading] / runs;
    state.counters["model_loading_s"] = seconds[Stage::preparing] / runs;
    state.counters["recognition_s"] = seconds[Stage::transcribing] / runs;
    state.counters["words"] = double(words);
    state.counters["audio_s"] = recordingSeconds;
}
BENCHMARK(BM_TranscribeTenMinutes)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
