// Kokoro on its public weights, ours against ONNX Runtime on the same graph: the seven-stage set
// made from the public ONNX export (`velomir-dev kokoro-import`) through the synthesizer's
// stages, and the export itself on ONNX Runtime's CPU provider, on the same token ids and style
// and the same number of threads.
//
//   KOKORO_ONNX_EXPORT  the export's folder (onnx/model.onnx, tokenizer.json)
//   KOKORO_ONNX_SET     the set made from it (the seven .mlmodelc folders and af_heart.bin)
//
// Without both every row is skipped and says so. onnx/run_kokoro_onnx.py, in the virtual
// environment onnx/venv that scripts/bench makes (onnx/requirements.txt), phonemizes the first
// 15 sentences of tools/kokoro-convert/sentences.txt by espeak-ng as the Kokoro checks do, hands
// us their token ids and phoneme counts (which pick the voice's style row on both sides), and
// runs the export on request, timing each run itself.
//
// Sentences/versus_onnxruntime: a pass speaks the 15 sentences one by one, each by both sides in
// turn (ours first in even passes, theirs first in odd ones), after one untimed pass that fills
// both sides' caches. ours_rtf and onnxruntime_rtf are seconds of computing per second of audio
// over all the timed passes; ours_per_onnxruntime is the median of the sentences' own ratios
// (a pair ran at nearly the same moment, so the machine's other load moves both alike). Each
// stage's share of our time is <stage>_share. Every sentence must come out at ONNX Runtime's
// length: the durations are the graph's, so a stage that computes something else shows there (the
// waveforms themselves are not compared: the graph's harmonic source is chaotic in single
// precision, see tools/kokoro-convert/reference_check.py, which checks the values stage by stage).
//
// FirstAudio/versus_onnxruntime: the first sentence of a voice just loaded. Ours loads the seven
// stages afresh and speaks the first sentence; theirs makes a new session and runs it. ours_s
// and onnxruntime_s are the medians of those first runs, ours_load_s and onnxruntime_load_s of
// the loads before them; ours_second_s of our second run of the sentence, straight after the
// first. ours_cpu_s and ours_faults (ours_second_cpu_s, ours_second_faults) are the medians of the
// CPU seconds of all our threads and of our minor page faults over the first (second) run, which
// a loaded machine moves less than it moves the seconds.
//
// load_start and load_end are the machine's one-minute load average when the row began and
// ended. Figures with the machine's description and load: bench/README.md.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesizer.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"
#include "bench/ChildLines.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/RecognizerLayer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#ifndef ONNX_BENCH_SCRIPTS
#error "ONNX_BENCH_SCRIPTS names the folder of run_kokoro_onnx.py"
#endif
#ifndef KOKORO_BENCH_SENTENCES
#error "KOKORO_BENCH_SENTENCES names the sentence file the Kokoro checks read"
#endif

// Named, as the programs are folded into one outside a Release build.
namespace kokoro_versus_onnxruntime {

using velomir::KokoroAneStage;

const std::filesystem::path kScripts = ONNX_BENCH_SCRIPTS;
const std::filesystem::path kPython = kScripts / "venv" / "bin" / "python3";
constexpr int kSentences = 15;
constexpr int kPasses = 3;
constexpr int kFirstRuns = 5;
constexpr double kSampleRate = 24000;
constexpr std::array kStages{KokoroAneStage::albert, KokoroAneStage::postAlbert, KokoroAneStage::alignment,
                             KokoroAneStage::prosody,  KokoroAneStage::noise,      KokoroAneStage::vocoder,
                             KokoroAneStage::tail};

struct Folders {
    std::filesystem::path model, tokenizer, set;
};

// The export and the set from the environment, or nothing when either is not given.
std::optional<Folders> folders() {
    const char* exported = std::getenv("KOKORO_ONNX_EXPORT");
    const char* set = std::getenv("KOKORO_ONNX_SET");
    if (!exported || !set) return std::nullopt;
    return Folders{std::filesystem::path(exported) / "onnx" / "model.onnx",
                   std::filesystem::path(exported) / "tokenizer.json", set};
}

struct Sentence {
    std::size_t phonemes = 0;
    std::vector<std::int32_t> ids;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's CPU seconds (every thread's, user and system) and minor page faults so far: ONNX
// Runtime runs in a child, so these are ours alone.
struct ProcessUse {
    double cpuSeconds = 0, faults = 0;
};

ProcessUse processUse() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(use.ru_utime) + seconds(use.ru_stime), double(use.ru_minflt)};
}

ProcessUse usedSince(const ProcessUse& start) {
    const ProcessUse now = processUse();
    return {now.cpuSeconds - start.cpuSeconds, now.faults - start.faults};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// ONNX Runtime's side: run_kokoro_onnx.py, which phonemizes the sentences and runs them on request.
class TheirSide {
public:
    TheirSide(const Folders& given, int threads)
        : child_({kPython.string(), (kScripts / "run_kokoro_onnx.py").string(), given.model.string(),
                  given.tokenizer.string(), (given.set / "af_heart.bin").string(), KOKORO_BENCH_SENTENCES,
                  std::to_string(kSentences), std::to_string(threads)},
                 "run_kokoro_onnx.py", "scripts/bench makes bench/onnx/venv") {
        for (std::string text = child_.line(); text != "ready"; text = child_.line()) {
            std::istringstream words(text);
            std::string word;
            Sentence sentence;
            words >> word >> sentence.phonemes;
            for (std::int32_t id = 0; words >> id;) sentence.ids.push_back(id);
            if (word != "sentence" || sentence.ids.empty())
                throw std::runtime_error("run_kokoro_onnx.py answered \"" + text + "\", not a sentence");
            sentences_.push_back(std::move(sentence));
        }
        if (sentences_.size() != std::size_t(kSentences)) throw std::runtime_error("run_kokoro_onnx.py gave too few sentences");
    }

    const std::vector<Sentence>& sentences() const noexcept { return sentences_; }

    // The figures of one request ("run K" or "first K"): seconds, samples and, for "first", the
    // seconds of making the session.
    std::vector<double> request(const std::string& kind, int sentence) {
        child_.write(kind + " " + std::to_string(sentence) + "\n");
        const std::string text = child_.line();
        std::vector<double> figures;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            double value = 0;
            if (std::from_chars(word.data(), word.data() + word.size(), value).ec != std::errc())
                throw std::runtime_error("run_kokoro_onnx.py answered \"" + text + "\"");
            figures.push_back(value);
        }
        if (figures.size() < 2) throw std::runtime_error("run_kokoro_onnx.py answered \"" + text + "\"");
        return figures;
    }

private:
    bench::ChildLines child_;
    std::vector<Sentence> sentences_;
};

// Our side: the seven stages loaded from the set and its voice.
class OurSide {
public:
    explicit OurSide(const std::filesystem::path& set) : voice_(velomir::KokoroAneVoicePack::load(set / "af_heart.bin")) {
        for (const auto stage : kStages) models_[stage] = coreml::MLModel::load(set / std::string(velomir::modelFileName(stage)));
    }

    velomir::KokoroAneSynthesisResult speak(const Sentence& sentence) const {
        const auto style = voice_.style(sentence.phonemes);
        return velomir::KokoroAneSynthesizer::synthesize(
            sentence.ids, style.styleS, style.styleTimbre, [this](KokoroAneStage stage) { return models_.at(stage); }, 1.0f,
            velomir::KokoroAneVersion::onnx);
    }

private:
    velomir::KokoroAneVoicePack voice_;
    std::map<KokoroAneStage, std::shared_ptr<coreml::MLModel>> models_;
};

// Both sides once, ours first or theirs first.
template <typename Ours, typename Theirs> void inTurn(bool oursFirst, Ours ours, Theirs theirs) {
    if (oursFirst) ours();
    theirs();
    if (!oursFirst) ours();
}

// Ours must come out at ONNX Runtime's length.
void requireSameLength(const velomir::KokoroAneSynthesisResult& ours, double theirSamples, int sentence) {
    if (double(ours.samples.size()) != theirSamples)
        throw std::runtime_error("sentence " + std::to_string(sentence) + ": ours has " + std::to_string(ours.samples.size()) +
                                 " samples, ONNX Runtime's " + std::to_string(std::int64_t(theirSamples)));
}

void sentencesVersusOnnxRuntime(benchmark::State& state, int threads) try {
    const auto given = folders();
    if (!given) return state.SkipWithError("KOKORO_ONNX_EXPORT and KOKORO_ONNX_SET name the export and the set made from it");
    const double loadAtStart = bench::loadAverage();
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + " threads, " + std::to_string(kSentences) + " sentences");
    TheirSide theirs(*given, threads);
    const OurSide ours(given->set);
    for (int k = 0; k < kSentences; ++k) {
        const auto result = ours.speak(theirs.sentences()[std::size_t(k)]);
        requireSameLength(result, theirs.request("run", k)[1], k);
    }

    double ourSeconds = 0, theirSeconds = 0, audioSeconds = 0;
    velomir::KokoroAneStageTimings stages;
    std::vector<double> ratios;
    int pass = 0;
    for (auto _ : state) {
        double passSeconds = 0;
        for (int k = 0; k < kSentences; ++k) {
            velomir::KokoroAneSynthesisResult result;
            double mine = 0;
            std::vector<double> their;
            inTurn(pass % 2 == 0, [&] {
                const auto start = std::chrono::steady_clock::now();
                result = ours.speak(theirs.sentences()[std::size_t(k)]);
                mine = secondsSince(start);
            }, [&] { their = theirs.request("run", k); });
            requireSameLength(result, their[1], k);
            ourSeconds += mine;
            theirSeconds += their[0];
            passSeconds += mine;
            audioSeconds += double(result.samples.size()) / kSampleRate;
            ratios.push_back(mine / their[0]);
            for (const auto stage : kStages) stages.of(stage) += result.timings.of(stage);
        }
        state.SetIterationTime(passSeconds);
        ++pass;
    }
    state.counters["ours_rtf"] = ourSeconds / audioSeconds;
    state.counters["onnxruntime_rtf"] = theirSeconds / audioSeconds;
    state.counters["ours_per_onnxruntime"] = median(ratios);
    state.counters["audio_s_per_pass"] = audioSeconds / pass;
    for (const auto stage : kStages)
        state.counters[std::string(rawValue(stage)) + "_share"] = stages.of(stage) / 1e3 / ourSeconds;
    state.counters["load_start"] = loadAtStart;
    state.counters["load_end"] = bench::loadAverage();
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

void firstAudioVersusOnnxRuntime(benchmark::State& state, int threads) try {
    const auto given = folders();
    if (!given) return state.SkipWithError("KOKORO_ONNX_EXPORT and KOKORO_ONNX_SET name the export and the set made from it");
    const double loadAtStart = bench::loadAverage();
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + " threads");
    TheirSide theirs(*given, threads);
    const Sentence& first = theirs.sentences().front();
    std::vector<double> ourFirst, ourSecond, ourLoad, theirFirst, theirLoad, firstCpu, secondCpu, firstFaults, secondFaults;
    int run = 0;
    for (auto _ : state) {
        velomir::KokoroAneSynthesisResult result;
        std::vector<double> their;
        inTurn(run % 2 == 0, [&] {
            auto start = std::chrono::steady_clock::now();
            const OurSide ours(given->set);
            ourLoad.push_back(secondsSince(start));
            start = std::chrono::steady_clock::now();
            ProcessUse used = processUse();
            result = ours.speak(first);
            ourFirst.push_back(secondsSince(start));
            used = usedSince(used);
            firstCpu.push_back(used.cpuSeconds), firstFaults.push_back(used.faults);
            start = std::chrono::steady_clock::now();
            used = processUse();
            benchmark::DoNotOptimize(ours.speak(first));
            ourSecond.push_back(secondsSince(start));
            used = usedSince(used);
            secondCpu.push_back(used.cpuSeconds), secondFaults.push_back(used.faults);
        }, [&] { their = theirs.request("first", 0); });
        state.SetIterationTime(ourFirst.back());
        if (their.size() != 3) throw std::runtime_error("run_kokoro_onnx.py gave no load time for a first run");
        requireSameLength(result, their[1], 0);
        theirFirst.push_back(their[0]);
        theirLoad.push_back(their[2]);
        ++run;
    }
    state.counters["ours_s"] = median(ourFirst);
    state.counters["onnxruntime_s"] = median(theirFirst);
    state.counters["ours_second_s"] = median(ourSecond);
    state.counters["ours_load_s"] = median(ourLoad);
    state.counters["ours_cpu_s"] = median(firstCpu);
    state.counters["ours_second_cpu_s"] = median(secondCpu);
    state.counters["ours_faults"] = median(firstFaults);
    state.counters["ours_second_faults"] = median(secondFaults);
    state.counters["onnxruntime_load_s"] = median(theirLoad);
    state.counters["load_start"] = loadAtStart;
    state.counters["load_end"] = bench::loadAverage();
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

[[maybe_unused]] const bool kokoroRegistered = [] {
    const std::pair<std::string, int> variants[] = {{"2", 2}, {"8", 8}, {"all", bench::allCoreThreads()}};
    for (const auto& [label, threads] : variants) {
        benchmark::RegisterBenchmark(("KokoroSentences/versus_onnxruntime/threads:" + label).c_str(),
                                     sentencesVersusOnnxRuntime, threads)
            ->Iterations(kPasses)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("KokoroFirstAudio/versus_onnxruntime/threads:" + label).c_str(),
                                     firstAudioVersusOnnxRuntime, threads)
            ->Iterations(kFirstRuns)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

}  // namespace kokoro_versus_onnxruntime
