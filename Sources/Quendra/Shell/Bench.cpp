/*
 * Times speech recognition and text finishing over a folder of recordings and writes one summary
 * line to standard output. runBenchMode reads the folder and repeat count and hands them to run,
 * which decodes the recordings up front, loads and warms the model, then times both stages for
 * each recording in each round. The timings gather in two vectors that percentile reduces to p50
 * and p95. finishText takes its replacements from the shared Settings, so the text timings depend
 * on the user's dictionary and snippets.
 */
#include "Sources/Quendra/Shell/Bench.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLine.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/SnippetExpansion.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unistd.h>

namespace quendra::Bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// Divides by 1024 * 1024, so 209715200 bytes is reported as 200.
std::string megabytes(uint64_t bytes) { return fixedColumn(double(bytes) / 1048576.0, 0); }

bool isAudioName(const fs::path& file) {
    std::string extension = file.extension().string();
    // Folds only ASCII A-Z, so "TAKE.WAV" matches the lowercase list below whatever the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    static const std::array<std::string, 4> taken = {".wav", ".m4a", ".aiff", ".mp3"};
    return std::find(taken.begin(), taken.end(), extension) != taken.end();
}

}  // namespace

// Takes its own copy of the values because it sorts them; the caller's order stays intact. An
// empty list gives 0.
double percentile(std::vector<double> values, double percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest index without interpolating: with 20 values, p95 gives floor(18.05 +
    // 0.5) = 18, the second largest, and p50 gives floor(9.5 + 0.5) = 10, the upper of the middle
    // two.
    const double rank = std::floor(percent * double(values.size() - 1) / 100 + 0.5);
    return values[std::min(values.size() - 1, size_t(std::max(0.0, rank)))];
}

const AppProfile& profile() {
    static const AppProfile builtIn = [] {
        AppProfile made;
        made.bundleID = "bench";
        made.name = "Bench";
        made.lowercase = true;
        made.noFinalPeriod = true;
        return made;
    }();
    return builtIn;
}

std::string finishText(const std::string& text, const Settings& settings) {
    const auto own = settings.appProfile(std::string("bench"));
    // A "bench" profile from the settings wins only if it sets something; otherwise the built-in
    // one applies. The reference may point into own, so own has to outlive it.
    const AppProfile& chosen = own && own->setsSomething() ? *own : profile();
    std::string finished = applyDictionary(text, settings.dictionary);
    // The second dictionary pass lets entries also match text that applyRules has just changed.
    // Snippets expand last, so neither the rules nor the profile alter their expansions.
    finished = applyDictionary(applyRules(finished), settings.dictionary);
    return expandSnippets(chosen.apply(finished), settings.snippets);
}

std::vector<fs::path> audioFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    // Looks at the folder's direct entries only, and throws if the folder can't be opened.
    for (const auto& entry : fs::directory_iterator(folder))
        if (isAudioName(entry.path())) files.push_back(entry.path());
    // Directory iteration has no guaranteed order; sorting by name keeps the sequence the same
    // between runs.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

void run(const fs::path& folder, long long repeats) {
    const auto files = audioFiles(folder);
    if (files.empty()) {
        foundation::writeAll(STDOUT_FILENO, "no audio in " + folder.string() + "\n");
        return;
    }
    // Decoding everything first keeps file reading and resampling out of the timings.
    std::vector<std::vector<float>> recordings;
    size_t totalSamples = 0;
    for (const auto& file : files) {
        recordings.push_back(velomir::AudioConverter().resampleAudioFile(file));
        totalSamples += recordings.back().size();
    }
    const auto& process = foundation::SystemProcessInfo::shared();
    // Read after decoding but before the transcriber exists, so the starting figure already
    // includes the samples held in recordings.
    const uint64_t memoryAtStart = process.residentBytes();

    Transcriber transcriber(chosenSpeechModel());
    // The load time covers load() and the warm-up on one second of silence, but not the
    // constructor. A failure in load() itself ends the run.
    const auto loadStart = Clock::now();
    transcriber.load();
    try {
        transcriber.transcribeScored(std::vector<float>(16000, 0.0f));
    } catch (...) {
        // The warm-up only pays the first run's cost; its result does not matter.
    }
    const double modelLoad = foundation::secondsSince(loadStart);

    const Settings& settings = Settings::shared();
    std::vector<double> recognition, finishing;
    // With zero or negative repeats no round runs, and the percentiles print as 0.
    for (long long round = 0; round < repeats; ++round) {
        for (const auto& samples : recordings) {
            const auto started = Clock::now();
            const std::string text = transcriber.transcribeScored(samples).first;
            const auto recognized = Clock::now();
            recognition.push_back(std::chrono::duration<double, std::milli>(recognized - started).count());
            // The finished text is dropped; only the time spent on it counts.
            finishText(text, settings);
            finishing.push_back(std::chrono::duration<double, std::milli>(Clock::now() - recognized).count());
        }
    }
    foundation::writeAll(
        STDOUT_FILENO,
        "bench: " + std::to_string(files.size()) + " files (" + fixedColumn(double(totalSamples) / 16000, 0) +
            "s audio) x " + std::to_string(std::max(0LL, repeats)) + " | model load " + fixedColumn(modelLoad, 1) +
            "s | asr p50 " + fixedColumn(percentile(recognition, 50), 0) + " p95 " +
            fixedColumn(percentile(recognition, 95), 0) + " ms | text p50 " + fixedColumn(percentile(finishing, 50), 2) +
            " p95 " + fixedColumn(percentile(finishing, 95), 2) + " ms | memory start " + megabytes(memoryAtStart) +
            " MB, end " + megabytes(process.residentBytes()) + " MB, peak " + megabytes(process.peakResidentBytes()) +
            " MB\n");
}

}  // namespace quendra::Bench

namespace quendra {

int runBenchMode(const std::vector<std::string>& arguments) {
    // The repeat count is optional and falls back to 5 when absent or when wholeNumber yields no
    // value. The folder at index 2 is required, so callers must pass at least three entries.
    const long long repeats = arguments.size() > 3 ? wholeNumber(arguments[3]).value_or(5) : 5;
    try {
        Bench::run(arguments[2], repeats);
    } catch (...) {
        failAndExit("bench: " + describeError(std::current_exception()));
    }
    return 0;
}

}  // namespace quendra
