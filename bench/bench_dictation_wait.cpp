// What a dictating user waits for once they stop speaking: the application's Transcriber call on
// the whole recording (3 and 10 s, and stop times from 16 to 30 s), on the recognizer set of the
// real size (the 8× subsampling front and 24 Conformer blocks of width 1024 with drawn weights,
// see realSizeEncoderLayout) in int8 and in fp16, on 8 and on 2 interpreter threads (a laptop).
// Its encoder runs a short recording at its own length. A recording over 15 s goes the chunked
// road in overlapping windows, one over 6.96 s in pieces of that length (the chunk at the end of
// the sound cut so); the windows and pieces complete before the end of speech are decoded while it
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
// transcripts), encoder_takes_shorter (1 when the encoder's "mel" is described with shorter
// lengths than the window's), and the decoder's and the joint's share of the wait: their calls
// in a wait (decoder_steps, joint_calls) and the seconds they took, summed over the threads that
// made them (decoder_s, joint_s). The rest of the wait in parts the same way: the preprocessor's
// seconds (preprocessor_s), the encoder's calls, seconds and the audio they spanned
// (encoder_calls, encoder_s, encoded_audio_s: what was left to encode after the stop), and
// rest_s, the wait less those four (the plan, the chunks decoded ahead waited for, the merge);
// recording_cpu_per_s is the CPU time the recording took while it was heard (the windows decoded
// ahead), every thread's, a second of audio.
// DictationWait_RealWeights runs the same on a real set (the folder in QUENDRA_REAL_PARAKEET_SET,
// as scripts/real-models makes it; its int8 encoder) and real speech: the sentences of the folder
// in QUENDRA_REAL_SENTENCES (000.wav, 001.wav, ... at 16 kHz, as scripts/real-models reads them)
// in their order, a quarter of a second apart, as many as fit in the stop time, then silence up
// to it; registered only when both are set. DictationWait_RealSweep does so at every stop time
// from 5 to 40 s, each dictation from another sentence on (7 × the stop's seconds, counted round
// the folder), so that the last chunk's start falls in other words at every stop.
// With QUENDRA_WAIT_TRANSCRIPTS naming a file, every row appends a line to it: the row's name, the
// sentences it spoke (their files, comma-separated), the file road's transcript (the whole
// recording decoded after the stop, nothing taken from while it was recorded) and the wait's
// transcript, tab-separated; the counter file_road_same is then 1 when the two are the same. The
// file road is decoded once a row, not timed. For word errors against the sentences' references.
// Run interleaved rounds, one weight form at a time, e.g. with --benchmark_filter=int8
// --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/RecognizerLayer.hpp"
#include "bench/ScratchFolder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace dictation_wait_bench {

constexpr auto kVersion = velomir::AsrModelVersion::v3;

// A loaded model's predictions counted and timed (the seconds summed over the threads that made
// them), each handed to the model with its caller's output backings (a model without state).
class TimedModel : public coreml::MLModelBackend {
public:
    explicit TimedModel(std::shared_ptr<coreml::MLModel> model) : model_(std::move(model)) {}

    const coreml::MLModelDescription& modelDescription() const override { return model_->modelDescription(); }
    std::map<std::string, coreml::MLFeatureValue> predict(const coreml::MLFeatureProvider& input, coreml::MLState* state) override {
        return predictWithBackings(input, state, {});
    }
    std::map<std::string, coreml::MLFeatureValue> predictWithBackings(const coreml::MLFeatureProvider& input, coreml::MLState* state,
                                                                      const coreml::MLPredictionOptions& options) override {
        if (state) throw std::logic_error(model_->name() + " is stateful: its predictions are not timed here");
        const auto start = std::chrono::steady_clock::now();
        const auto output = model_->prediction(input, options);
        std::map<std::string, coreml::MLFeatureValue> values;
        for (const auto& [name, description] : model_->modelDescription().outputDescriptionsByName)
            values.emplace(name, *output->featureValue(name));
        nanoseconds_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        ++calls_;
        if (const auto mel = input.featureValue("mel"); mel && mel->multiArrayValue())
            melFrames_ += mel->multiArrayValue()->shape().back();
        return values;
    }
    void restart() { calls_ = 0, nanoseconds_ = 0, melFrames_ = 0; }
    double calls() const { return double(calls_); }
    double seconds() const { return 1e-9 * double(nanoseconds_); }
    // The seconds of audio the calls' "mel" inputs span (10 ms a frame); 0 for a model without one.
    double melSeconds() const { return 0.01 * double(melFrames_); }

private:
    std::shared_ptr<coreml::MLModel> model_;
    std::atomic<std::int64_t> calls_{0}, nanoseconds_{0}, melFrames_{0};
};

// Where the sets come from: the real-size generated set of a weight form, or the real set.
enum class SetKind { generatedInt8, generatedFp16, real };

// The loaded set of one kind, kept for the program's life, its decoder and joint timed.
struct LoadedSet {
    explicit LoadedSet(SetKind kind)
        : folder(kind == SetKind::real ? std::filesystem::path(std::getenv("QUENDRA_REAL_PARAKEET_SET"))
                                       : bench::scratchFolder("bench-dictation-wait") / (kind == SetKind::generatedInt8 ? "int8" : "fp16")),
          models(timed(loaded(folder, kind, loadSeconds), {&preprocessor, &encoder, &decoder, &joint})),
          transcriber(kVersion, [this](velomir::AsrModelVersion) { return models; }) {
        transcriber.load();
        fileRoad.initialize(models);
    }
    // The set written (not timed; the generated ones) and loaded, its load (the interpreter's
    // analysis of the lengths the encoder runs at included) timed.
    static velomir::AsrModels loaded(const std::filesystem::path& folder, SetKind kind, double& seconds) {
        if (kind != SetKind::real) mlbundle::writeRecognizerBundles(folder, velomir::testing::realSizeEncoderLayout(kind == SetKind::generatedInt8));
        const auto start = std::chrono::steady_clock::now();
        auto models = kind == SetKind::real ? velomir::AsrModels::loadLocal(folder, std::nullopt, kVersion)
                                            : velomir::testing::loadModelSet(folder, kVersion);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return models;
    }
    // The preprocessor, encoder, decoder and joint, in that order, each through a timing wrapper.
    static velomir::AsrModels timed(velomir::AsrModels models, std::array<std::shared_ptr<TimedModel>*, 4> timers) {
        std::array<std::shared_ptr<coreml::MLModel>*, 4> parts{&models.preprocessor, &models.encoder, &models.decoder, &models.joint};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            auto& model = *parts[k];
            *timers[k] = std::make_shared<TimedModel>(model);
            model = coreml::MLModel::make(*timers[k], model->configuration(), model->name());
        }
        return models;
    }
    std::filesystem::path folder;
    double loadSeconds = 0;
    std::shared_ptr<TimedModel> preprocessor, encoder, decoder, joint;
    velomir::AsrModels models;
    quendra::Transcriber transcriber;
    velomir::AsrManager fileRoad;  // decodes a recording as a file, nothing decoded ahead
};

LoadedSet& loadedSet(SetKind kind) {
    static std::map<SetKind, std::unique_ptr<LoadedSet>> sets;
    auto& set = sets[kind];
    if (!set) set = std::make_unique<LoadedSet>(kind);
    return *set;
}

// `seconds` of real speech: QUENDRA_REAL_SENTENCES's sentences in order from `first` (counted
// round the folder), a quarter of a second apart, as many as fit, then silence; `spoken` names
// their files.
std::vector<float> realSpeech(double seconds, int first, std::string& spoken) {
    const auto samples = std::size_t(seconds * 16000), gap = std::size_t(4000);
    const std::filesystem::path folder = std::getenv("QUENDRA_REAL_SENTENCES");
    const auto file = [&](int sentence) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.wav", sentence);
        return folder / name;
    };
    int count = 0;
    while (std::filesystem::exists(file(count))) ++count;
    if (count == 0) throw std::runtime_error("no sentences in " + folder.string());
    std::vector<float> speech;
    const velomir::AudioConverter converter;
    spoken.clear();
    for (int taken = 0; taken < count; ++taken) {
        const auto path = file((first + taken) % count);
        const std::vector<float> read = converter.resampleAudioFile(path);
        if (speech.size() + gap + read.size() > samples) break;
        speech.resize(speech.size() + gap, 0.0f);
        speech.insert(speech.end(), read.begin(), read.end());
        if (!spoken.empty()) spoken += ',';
        spoken += path.filename().string();
    }
    speech.resize(samples, 0.0f);
    return speech;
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

// The wait's and the file road's transcripts beside the row's name, when QUENDRA_WAIT_TRANSCRIPTS
// names a file.
void writeTranscripts(const std::string& row, const std::string& spoken, const std::string& fileRoad,
                      const std::string& text) {
    const char* path = std::getenv("QUENDRA_WAIT_TRANSCRIPTS");
    if (!path) return;
    std::ofstream out(path, std::ios::app);
    out << row << '\t' << spoken << '\t' << fileRoad << '\t' << text << '\n';
    if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

void waitAfterSpeech(benchmark::State& state, const std::string& row, SetKind kind, double seconds, int threads,
                     int firstSentence) {
    bench::useComputeThreads(threads);
    auto& set = loadedSet(kind);
    std::string spoken = "script";
    const auto samples = kind == SetKind::real ? realSpeech(seconds, firstSentence, spoken) : recording(seconds);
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
    double cpuSeconds = 0, recordingCpuSeconds = 0, decoderSteps = 0, decoderSeconds = 0, jointCalls = 0, jointSeconds = 0;
    double preprocessorSeconds = 0, encoderCalls = 0, encoderSeconds = 0, encodedSeconds = 0, restSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double recordingCpuBefore = foundation::SystemProcessInfo::shared().cpuSeconds();
        record();
        recordingCpuSeconds += foundation::SystemProcessInfo::shared().cpuSeconds() - recordingCpuBefore;
        state.ResumeTiming();
        for (auto* model : {&set.preprocessor, &set.encoder, &set.decoder, &set.joint}) (*model)->restart();
        const double cpuBefore = foundation::SystemProcessInfo::shared().cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        text = set.transcriber.transcribe(samples);
        const double wait = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += foundation::SystemProcessInfo::shared().cpuSeconds() - cpuBefore;
        decoderSteps += set.decoder->calls(), decoderSeconds += set.decoder->seconds();
        jointCalls += set.joint->calls(), jointSeconds += set.joint->seconds();
        preprocessorSeconds += set.preprocessor->seconds();
        encoderCalls += set.encoder->calls(), encoderSeconds += set.encoder->seconds(), encodedSeconds += set.encoder->melSeconds();
        restSeconds += wait - set.preprocessor->seconds() - set.encoder->seconds() - set.decoder->seconds() - set.joint->seconds();
    }
    const double runs = double(state.iterations());
    state.counters["cpu_s"] = cpuSeconds / runs;
    state.counters["recording_cpu_per_s"] = recordingCpuSeconds / runs / seconds;
    state.counters["preprocessor_s"] = preprocessorSeconds / runs;
    state.counters["encoder_calls"] = encoderCalls / runs;
    state.counters["encoder_s"] = encoderSeconds / runs;
    state.counters["encoded_audio_s"] = encodedSeconds / runs;
    state.counters["rest_s"] = restSeconds / runs;
    state.counters["decoder_steps"] = decoderSteps / runs;
    state.counters["decoder_s"] = decoderSeconds / runs;
    state.counters["joint_calls"] = jointCalls / runs;
    state.counters["joint_s"] = jointSeconds / runs;
    // An empty decode of audible speech is tried again at other lengths: what the wait includes.
    state.counters["words"] = double(std::count(text.begin(), text.end(), ' ') + (text.empty() ? 0 : 1));
    state.counters["transcript_hash"] = transcriptHash(text);
    if (std::getenv("QUENDRA_WAIT_TRANSCRIPTS")) {
        auto fileState = velomir::TdtDecoderState::make(set.fileRoad.decoderLayerCount());
        std::string fileRoad = set.fileRoad.transcribeSamples(samples, fileState).text;
        fileRoad.erase(0, fileRoad.find_first_not_of(' '));
        fileRoad.erase(fileRoad.find_last_not_of(' ') + 1);
        state.counters["file_road_same"] = fileRoad == text ? 1 : 0;
        writeTranscripts(row, spoken, fileRoad, text);
    }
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
    const auto add = [](const std::string& name, SetKind kind, double seconds, int threads) {
        const std::string row = name + "/speech:" + std::to_string(int(seconds)) + "s/threads:" + std::to_string(threads);
        benchmark::RegisterBenchmark(row.c_str(), waitAfterSpeech, row, kind, seconds, threads, 0)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    };
    for (const bool int8 : {true, false})
        for (const double seconds : {3.0, 10.0, 16.0, 20.0, 24.0, 27.0, 30.0})
            for (const int threads : {8, 2})
                add(std::string("DictationWait_RealSize/") + (int8 ? "int8" : "fp16"), int8 ? SetKind::generatedInt8 : SetKind::generatedFp16,
                    seconds, threads);
    if (std::getenv("QUENDRA_REAL_PARAKEET_SET") && std::getenv("QUENDRA_REAL_SENTENCES"))
        for (const double seconds : {3.0, 10.0, 20.0})
            for (const int threads : {8, 2}) add("DictationWait_RealWeights/int8", SetKind::real, seconds, threads);
    return true;
}();

// The stop-time sweep: the wait at every second from 10 to 40 s on the generated int8 set, where a
// stop just before a window completes once left the most to encode, and from 5 to 40 s on the real
// set with real speech when one is given (the stops inside the first window, in pieces from 7 s). Run it interleaved, with --benchmark_filter=StopSweep (RealSweep)
// --benchmark_enable_random_interleaving=true.
[[maybe_unused]] const bool sweepRegistered = [] {
    const auto add = [](const std::string& name, SetKind kind, int seconds, int threads, int firstSentence) {
        const std::string row = name + "/stop:" + std::to_string(seconds) + "s/threads:" + std::to_string(threads);
        benchmark::RegisterBenchmark(row.c_str(), waitAfterSpeech, row, kind, double(seconds), threads, firstSentence)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    };
    const bool real = std::getenv("QUENDRA_REAL_PARAKEET_SET") && std::getenv("QUENDRA_REAL_SENTENCES");
    for (int seconds = 5; seconds <= 40; ++seconds)
        for (const int threads : {8, 2}) {
            if (seconds >= 10) add("DictationWait_StopSweep/int8", SetKind::generatedInt8, seconds, threads, 0);
            if (real) add("DictationWait_RealSweep/int8", SetKind::real, seconds, threads, 7 * seconds);
        }
    return true;
}();

}  // namespace dictation_wait_bench
