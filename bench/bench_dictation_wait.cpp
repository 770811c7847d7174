// What a dictating user waits for once they stop speaking: the application's Transcriber call on
// the whole recording (3 and 10 s, and stop times from 16 to 30 s), on the recognizer set of the
// real size (the 8× subsampling front and 24 Conformer blocks of width 1024 with drawn weights,
// see realSizeEncoderLayout) in int8 and in fp16, on 8 and on 2 interpreter threads (a laptop).
// Its encoder runs a short recording at its own length. A recording over 15 s goes the chunked
// road in overlapping windows; the windows complete before the end of speech are decoded while it
// is recorded (Transcriber::recordingHeard, the recording handed over every half second as the
// dictation's live checks do, each window waited for as the speech's own seconds would give it;
// not timed), so the wait is the chunk at the end of the sound (from its own start), any window
// not complete at the stop, and the merge. Each weight form writes its set once (not timed)
// and loads it once; the first call of each run is a warm-up, so the times are a loaded
// recognizer's. The time is the wait per call; counters: audio_s, load1 (the host's load average
// over the last minute at the end of the run, from /proc/loadavg: the machine may be shared),
// set_load_s (the set's load, once, the interpreter's analysis of the encoder's lengths
// included), cpu_s (the CPU time of a call, every thread's: the work, which the host's other load
// hides less than it does the wait), words (of the transcript; none would mean the recognizer
// tried other lengths too), transcript_hash (its FNV-1a hash, to compare two libraries'
// transcripts) and encoder_takes_shorter (1 when the encoder's "mel" is described with shorter
// lengths than the window's).
// Run interleaved rounds, one weight form at a time, e.g. with --benchmark_filter=int8
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/RecognizerLayer.hpp"
#include "bench/ScratchFolder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace dictation_wait_bench {

constexpr auto kVersion = velomir::AsrModelVersion::v3;

// The loaded set of one weight form, kept for the program's life.
struct LoadedSet {
    explicit LoadedSet(bool int8)
        : folder(bench::scratchFolder("bench-dictation-wait") / (int8 ? "int8" : "fp16")),
          models(written(folder, int8, loadSeconds)),
          transcriber(kVersion, [this](velomir::AsrModelVersion) { return models; }) {
        transcriber.load();
    }
    // The set written (not timed) and loaded, its load (the interpreter's analysis of the lengths
    // the encoder runs at included) timed.
    static velomir::AsrModels written(const std::filesystem::path& folder, bool int8, double& seconds) {
        mlbundle::writeRecognizerBundles(folder, velomir::testing::realSizeEncoderLayout(int8));
        const auto start = std::chrono::steady_clock::now();
        auto models = velomir::testing::loadModelSet(folder, kVersion);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return models;
    }
    std::filesystem::path folder;
    double loadSeconds = 0;
    velomir::AsrModels models;
    quendra::Transcriber transcriber;
};

LoadedSet& loadedSet(bool int8) {
    static std::map<bool, std::unique_ptr<LoadedSet>> sets;
    auto& set = sets[int8];
    if (!set) set = std::make_unique<LoadedSet>(int8);
    return *set;
}

// `seconds` of script: a word every half second, as a dictation speaks.
std::vector<float> recording(double seconds) {
    const auto samples = std::size_t(seconds * 16000);
    std::vector<velomir::testing::ScriptedToken> tokens;
    const int frames = int(samples / velomir::ASRConstants::samplesPerEncoderFrame);
    for (int frame = 2; frame + 1 < frames; frame += 6) tokens.push_back({frame, velomir::testing::Slot(frame / 6 % 5)});
    return velomir::testing::scriptedSamples(samples, tokens);
}

// The transcript's 32-bit FNV-1a hash: exact in a counter's double.
double transcriptHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return double(hash);
}

void waitAfterSpeech(benchmark::State& state, bool int8, double seconds, int threads) {
    bench::useComputeThreads(threads);
    auto& set = loadedSet(int8);
    const auto samples = recording(seconds);
    // The recording as a dictation records it, its complete windows decoded as it goes.
    const auto record = [&] {
        set.transcriber.recordingStarted();
        for (std::size_t heard = 8000; heard <= samples.size(); heard += 8000) {
            if (set.transcriber.recordingWants(heard))
                set.transcriber.recordingHeard({samples.begin(), samples.begin() + std::ptrdiff_t(heard)});
            while (set.transcriber.recordingBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        set.transcriber.recordingEnded(false);
    };
    record();
    benchmark::DoNotOptimize(set.transcriber.transcribe(samples));  // warm-up
    std::string text;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        record();
        state.ResumeTiming();
        const double cpuBefore = foundation::SystemProcessInfo::shared().cpuSeconds();
        text = set.transcriber.transcribe(samples);
        cpuSeconds += foundation::SystemProcessInfo::shared().cpuSeconds() - cpuBefore;
    }
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
    // An empty decode of audible speech is tried again at other lengths: what the wait includes.
    state.counters["words"] = double(std::count(text.begin(), text.end(), ' ') + (text.empty() ? 0 : 1));
    state.counters["transcript_hash"] = transcriptHash(text);
    state.SetLabel(std::to_string(threads) + " threads");
    state.counters["audio_s"] = seconds;
    state.counters["load1"] = bench::loadAverage();
    state.counters["set_load_s"] = set.loadSeconds;
    const auto& mel = *set.models.encoder->modelDescription().inputDescriptionsByName.at("mel").multiArrayConstraint;
    coreml::MLShape shorter = mel.shape;
    --shorter.back();
    state.counters["encoder_takes_shorter"] = mel.allows(shorter) ? 1 : 0;
}

[[maybe_unused]] const bool registered = [] {
    for (const bool int8 : {true, false})
        for (const double seconds : {3.0, 10.0, 16.0, 20.0, 24.0, 27.0, 30.0})
            for (const int threads : {8, 2})
                benchmark::RegisterBenchmark(("DictationWait_RealSize/" + std::string(int8 ? "int8" : "fp16") +
                                              "/speech:" + std::to_string(int(seconds)) + "s/threads:" +
                                              std::to_string(threads))
                                                 .c_str(),
                                             waitAfterSpeech, int8, seconds, threads)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
    return true;
}();

}  // namespace dictation_wait_bench
