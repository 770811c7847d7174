// The whole file transcription of "--transcribe" (FileTranscription::transcribe with the
// application's engines) on a ten-minute recording, with two generated recognizer sets put in
// the models folder (so nothing is downloaded), split into the stages the command's clock shows:
// reading the audio, preparing the speech model and recognition (in chunks on the worker pool).
//   RealSizeEncoder: the encoder of the real recognizer's size (the 8× subsampling front and 24
//     Conformer blocks of width 1024, drawn weights, its products' weights in int8 as the real
//     set's default encoder ships them, about 0.6 GB; see realSizeEncoderLayout); one run.
//   RealSizeEncoderFp16: the same with every weight in fp16 (about 1.2 GB); one run.
//   ToyModels: the small scripted set (an identity projection as encoder); two runs.
//   RealWeights: NVIDIA's Parakeet TDT 0.6B v3 converted by scripts/real-models (the folder in
//     QUENDRA_REAL_PARAKEET_SET) on ten minutes of real speech (the WAV in QUENDRA_REAL_SPEECH);
//     registered only when both are set, and run alone (--benchmark_filter=RealWeights): it
//     chooses the v3 model in the scratch settings. One run.
// Each variant writes its set into the models folder before its first run (not timed); RTFx is
// the recording's seconds per second of the whole transcription, peak_rss_MiB the peak resident
// set from the end of that writing (the heap trimmed) to the end of the runs, storage_peak_MiB
// the most the interpreter's tensors have held at once in the process so far, seam_gaps_recovered
// the gaps between chunks that the seam-gap repair filled (each a window decoded again after the
// chunks, one after another; the logged recoveries). After its run the
// int8 real-size variant starts this program again in a fresh process that only prepares the speech
// model from the same folder: fresh_process_loading_s beside model_loading_s (the load in the
// process that has just written the set).
//
// Measured in a Release build (nproc 8, AMD EPYC, default interpreter threads, the default four
// chunk workers) on a machine loaded by other jobs (load average 10 to 15):
//   RealSizeEncoder   109 s    RTFx 5.5 (real-time factor 0.18)  loading 9.9 s  recognition 98.7 s
//   ToyModels         1.11 s   RTFx 541                          loading 7 ms   recognition 1.04 s
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/Foundation/SystemLog.hpp"
#include "Sources/Quendra/Transcription/FileTranscription.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "bench/PeakResident.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quendra::FileTranscription::Stage;

constexpr double recordingSeconds = 600;
constexpr auto kVersion = velomir::AsrModelVersion::ultra;
// Set in the environment of the fresh process: the file it writes its loading seconds to.
constexpr const char* kLoadResultVariable = "BENCH_TRANSCRIBE_FILE_LOAD_RESULT";

// The "preparing" stage alone: the application's recognizer loading the set of the models
// folder its environment names.
double secondsToPrepare() {
    const auto start = std::chrono::steady_clock::now();
    quendra::FileTranscription::defaultEngines().makeRecognizer()->prepare({});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fresh process runs this benchmark alone: prepare once, write the seconds.
void BM_PrepareForTheParent(benchmark::State& state) {
    for (auto _ : state) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, secondsToPrepare()).ptr;
        std::ofstream(std::getenv(kLoadResultVariable)) << std::string(text, end);
    }
}
[[maybe_unused]] const bool freshProcessRegistered = [] {
    if (!std::getenv(kLoadResultVariable)) return false;
    benchmark::RegisterBenchmark("BM_PrepareForTheParent", BM_PrepareForTheParent)->Iterations(1);
    return true;
}();

// This program started again with `resultFile` in its environment; the seconds it reports.
double secondsToPrepareInFreshProcess(const fs::path& resultFile) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    variables.push_back(std::string(kLoadResultVariable) + "=" + resultFile.string());
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    char name[] = "bench_transcribe_file", filter[] = "--benchmark_filter=^BM_PrepareForTheParent/";
    char* arguments[] = {name, filter, nullptr};
    // Its own benchmark table would land inside this one's.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool started = ::posix_spawn(&child, "/proc/self/exe", &quiet, nullptr, arguments, environment.data()) == 0;
    ::posix_spawn_file_actions_destroy(&quiet);
    if (!started || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream in(resultFile);
    std::string text;
    std::getline(in, text);
    double seconds = -1;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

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
    // Links the converted v3 set's files into the models folder and chooses that model.
    void installRealSet(const fs::path& set) const {
        const fs::path cache = velomir::AsrModels::defaultCacheDirectory(velomir::AsrModelVersion::v3);
        fs::remove_all(cache);
        fs::create_directories(cache);
        for (const auto& entry : fs::directory_iterator(set))
            if (entry.path().extension() != ".mlpackage")
                fs::create_symlink(fs::absolute(entry.path()), cache / entry.path().filename());
        fs::create_directories(folder / "config" / "Quendra");
        std::ofstream(folder / "config" / "Quendra" / "defaults.json") << "{\"speechModel\": \"v3\"}\n";
    }
    fs::path folder;
    fs::path recording;
};

const Fixture& fileFixture() {
    static const Fixture shared;
    return shared;
}

void runTranscription(benchmark::State& state, const fs::path& recording, bool loadAfresh) {
    bench::restartPeakResident();
    const auto log = std::make_shared<foundation::MemorySystemLog>();
    const auto previousLog = foundation::SystemLog::setSink(log);
    std::map<Stage, double> seconds;
    double wholeSeconds = 0;
    size_t words = 0;
    for (auto _ : state) {
        // The clock's rule: a stage runs from its first report to the next stage's first report.
        std::optional<Stage> current;
        const auto start = std::chrono::steady_clock::now();
        auto mark = start;
        auto transcript = quendra::FileTranscription::transcribe(recording, false, [&](Stage stage, double) {
            if (current == stage) return;
            const auto now = std::chrono::steady_clock::now();
            if (current) seconds[*current] += std::chrono::duration<double>(now - mark).count();
            current = stage;
            mark = now;
        });
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        words = transcript.words.size();
    }
    foundation::SystemLog::setSink(previousLog);
    const double runs = double(state.iterations());
    double gapsRecovered = 0;
    for (const auto& entry : log->entries()) gapsRecovered += entry.message.starts_with("Seam-gap repair: recovered");
    state.counters["seam_gaps_recovered"] = gapsRecovered / runs;
    state.counters["reading_s"] = seconds[Stage::reading] / runs;
    state.counters["model_loading_s"] = seconds[Stage::preparing] / runs;
    state.counters["recognition_s"] = seconds[Stage::transcribing] / runs;
    state.counters["words"] = double(words);
    state.counters["audio_s"] = recordingSeconds;
    state.counters["RTFx"] = recordingSeconds * runs / wholeSeconds;
    state.counters["peak_rss_MiB"] = bench::peakResidentBytes() / (1024.0 * 1024.0);
    state.counters["storage_peak_MiB"] =
        double(coreml::mlprogram::StorageRecycler::shared().peakBytesInUse()) / (1024.0 * 1024.0);
    if (loadAfresh)
        state.counters["fresh_process_loading_s"] = secondsToPrepareInFreshProcess(fileFixture().folder / "fresh-load-seconds");
}

void runTranscription(benchmark::State& state, const mlbundle::RecognizerBundles& layout, bool loadAfresh) {
    fileFixture().installModels(layout);
    runTranscription(state, fileFixture().recording, loadAfresh);
}

void BM_TranscribeTenMinutes_RealSizeEncoder(benchmark::State& state) {
    runTranscription(state, velomir::testing::realSizeEncoderLayout(), true);
}
BENCHMARK(BM_TranscribeTenMinutes_RealSizeEncoder)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same encoder with every weight in fp16 (about 1.2 GB), as the set's fp16 encoder is.
void BM_TranscribeTenMinutes_RealSizeEncoderFp16(benchmark::State& state) {
    runTranscription(state, velomir::testing::realSizeEncoderLayout(false), false);
}
BENCHMARK(BM_TranscribeTenMinutes_RealSizeEncoderFp16)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_TranscribeTenMinutes_ToyModels(benchmark::State& state) {
    runTranscription(state, velomir::testing::scriptedLayout(), false);
}
BENCHMARK(BM_TranscribeTenMinutes_ToyModels)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_TranscribeTenMinutes_RealWeights(benchmark::State& state) {
    fileFixture().installRealSet(std::getenv("QUENDRA_REAL_PARAKEET_SET"));
    runTranscription(state, std::getenv("QUENDRA_REAL_SPEECH"), true);
}
[[maybe_unused]] const bool realWeightsRegistered = [] {
    if (!std::getenv("QUENDRA_REAL_PARAKEET_SET") || !std::getenv("QUENDRA_REAL_SPEECH")) return false;
    benchmark::RegisterBenchmark("BM_TranscribeTenMinutes_RealWeights", BM_TranscribeTenMinutes_RealWeights)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    return true;
}();

}  // namespace
