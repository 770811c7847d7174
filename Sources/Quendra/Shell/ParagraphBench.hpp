#pragma once
// The measuring runs of the formatting benchmarks. --paragraph-bench compares, for long
// dictations, the end wait of formatting the whole text after speech with paragraph-at-a-time
// formatting (settled stretches formatted in the background at passes, reused at the end);
// --correction-bench times dictations with a spoken self-correction with the whole text sent
// and with only the edit windows. The dictations come from the history (speaking simulated at
// 2.5 words a second) or, for the paragraph bench, from recorded test dictations.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

namespace quendra::ParagraphBench {

// One dictation to measure: the history record's id or the recording's folder name, the text,
// and the 16 kHz mono samples of a recording.
struct Item {
    std::string id;
    std::string raw;
    std::optional<std::vector<float>> samples;
};

// Recognizes 16 kHz mono samples; throws when it cannot.
using Recognize = std::function<std::string(const std::vector<float>& samples)>;

// What a run works with. The defaults are the real ones: the system's language model, the
// application folder, standard output, the chosen speech model for recordings.
struct Environment {
    foundationmodels::LanguageModel* model = nullptr;  // nullptr: the system's
    std::filesystem::path applicationFolder;            // empty: Application Support/Quendra
    std::function<void(const std::string&)> print;      // empty: standard output
    double settleSeconds = 0.5;                          // the wait after prewarming, before a timing
    std::function<Recognize()> loadRecognizer;           // empty: the chosen speech model, loaded and warmed

    foundationmodels::LanguageModel& languageModel() const;
    std::filesystem::path folder() const;
    void write(const std::string& text) const;
    void settle() const;  // sleeps settleSeconds
};

// The history records of the folder, newest first: history.jsonl's JSON objects (lines that do
// not parse are skipped), else history.json's list. Throws when neither can be read, or when
// history.json is not JSON.
std::vector<nlohmann::json> loadHistoryRecords(const std::filesystem::path& folder);
// A record with a "raw" text of more than 500 characters that is no command.
std::optional<Item> historyItem(const nlohmann::json& record);
// `count` items of the history, or of the folder "test-recordings" ("recordings"). Throws what
// ends the run.
std::vector<Item> loadItems(const std::string& source, long count, const std::filesystem::path& folder);

// The speaking pace the bench and the demo assume, in words a second.
inline constexpr double wordsPerSecond = 2.5;

// 2 × the longest common word sequence over both word counts; 1 for two texts without words.
double wordSimilarity(const std::string& first, const std::string& second);
// The middle value (the mean of the two middle ones); NaN for none.
double median(std::vector<double> values);
// The value at index count / 2 of the sorted list (the upper middle); NaN for none.
double upperMedian(std::vector<double> values);
std::vector<std::string> whitespaceWords(const std::string& text);
// The raw text of a record that is no command and whose rules text holds a correction cue.
std::optional<std::string> correctionText(const nlohmann::json& record);

// A moment of the dictation at which the background formatting starts: seconds of talk, the
// words heard by then and their text.
struct Pass {
    double seconds;
    size_t words = 0;
    std::string heard;
};
// The passes of a history dictation at 2.5 words a second: sentence ends that meet the pass
// rule, with a pause always heard.
std::vector<Pass> historyPasses(const std::string& text);

// True when the model (or a test formatter) can format; otherwise prints the "not available"
// line, which says why and how to start a model server.
bool modelAvailable(const Environment& environment);
// "language model: <which model answers>" and a line feed, printed under a run's header; nothing
// when a test formatter stands in for the model.
std::string modelLine(const Environment& environment);

// The runs; each prints its lines and returns when done. Throws what ends the run.
void run(long count, const std::string& source, CleanupLevel level, const Environment& environment);
void correctionBench(long count, CleanupLevel level, const Environment& environment);

}  // namespace quendra::ParagraphBench
