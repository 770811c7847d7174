// What the formatting benchmarks measure and how they sum it up: the history's records, the
// recorded test dictations, the passes of a history dictation, word similarity and medians.
#include "Sources/Quendra/Shell/ParagraphBench.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"
#include "Sources/Quendra/Finishing/ParagraphCache.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

namespace quendra::ParagraphBench {
namespace {

constexpr size_t shortestLength = 500;  // a dictation must be longer than this
bool isCommand(const nlohmann::json& record) {
    // Only a boolean true marks a command. A missing key, null or the text "true" leaves the
    // record an ordinary dictation.
    auto command = record.find("command");
    return command != record.end() && command->is_boolean() && command->get<bool>();
}

std::optional<std::string> text(const nlohmann::json& record, const char* key) {
    // A missing key and a value that is not a string both give nothing, so a record of an odd
    // shape is passed over instead of throwing from get().
    auto value = record.find(key);
    if (value == record.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

bool longEnough(const std::optional<std::string>& text) {
    // Characters are counted, not bytes, so accented text is not favoured. The limit itself is too
    // short: 500 characters fail and 501 pass.
    return text && unicode::characterCount(*text) > shortestLength;
}

// The apostrophe keeps "don't" one word, while a hyphen splits "well-known" into two.
bool isWordCharacter(char32_t c) { return unicode::isLetter(c) || unicode::isNumber(c) || c == U'\''; }

// Works in two passes: the first picks names by their record and the presence of audio, the second
// converts the audio of just those picked. A folder without usable recordings thus costs no audio
// work.
std::vector<Item> recordingItems(long count, const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test-recordings"))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the same count pick the same
    // recordings on each run.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> taken;  // name, spoken
    for (const std::string& name : names) {
        if (static_cast<long>(taken.size()) == count) break;
        std::filesystem::path entry = folder / "test-recordings" / name;
        std::string bytes;
        // A stray file or a folder without a readable record is skipped, so it does not end the
        // run.
        try {
            bytes = foundation::readFileText(entry / "record.json");
        } catch (const std::exception&) {
            continue;
        }
        // With exceptions turned off, the parser returns a discarded value for bad JSON, which the
        // next line tests.
        auto record = nlohmann::json::parse(bytes, nullptr, false);
        if (record.is_discarded() || !record.is_object()) continue;
        auto spoken = text(record, "spoken");
        std::error_code error;
        if (!longEnough(spoken) || !std::filesystem::exists(entry / "audio.wav", error)) continue;
        taken.emplace_back(name, *spoken);
    }
    std::vector<Item> items;
    for (auto& [name, spoken] : taken) {
        velomir::AudioConverter converter;
        // This call is not guarded: if it throws, the error leaves loadItems and ends the run.
        auto samples = converter.resampleAudioFile(folder / "test-recordings" / name / "audio.wav");
        items.push_back({name, std::move(spoken), std::move(samples)});
    }
    return items;
}

}  // namespace

std::vector<nlohmann::json> loadHistoryRecords(const std::filesystem::path& folder) {
    std::vector<nlohmann::json> records;
    std::error_code error;
    // The presence of history.jsonl decides. Even when none of its lines can be used, the result
    // is an empty list and history.json is not tried.
    if (std::filesystem::exists(folder / "history.jsonl", error)) {
        std::string bytes = foundation::readFileText(folder / "history.jsonl", kHistoryFileMaximumBytes);
        for (const std::string& line : unicode::splitOmittingEmpty(bytes, '\n')) {
            auto record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_discarded() && record.is_object()) records.push_back(std::move(record));
        }
        // Records are read from the first line to the last, so reversing puts the last line of the
        // file first. The list in history.json is taken in the order it has.
        std::reverse(records.begin(), records.end());
        return records;
    }
    std::string bytes = foundation::readFileText(folder / "history.json", kHistoryFileMaximumBytes);
    auto list = nlohmann::json::parse(bytes, nullptr, false);
    if (list.is_discarded())
        throw foundation::Error("ParagraphBench", 1, "history.json is not JSON", folder / "history.json");
    // JSON of another shape gives an empty history and no error. A single entry that is not an
    // object empties the whole result here, whereas in history.jsonl a bad line costs just itself.
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const auto& item) { return item.is_object(); }))
        return records;
    for (auto& record : list) records.push_back(std::move(record));
    return records;
}

std::optional<Item> historyItem(const nlohmann::json& record) {
    auto raw = text(record, "raw");
    if (!longEnough(raw) || isCommand(record)) return std::nullopt;
    // A record without a text id is still measured, under "?". The samples stay empty because the
    // history supplies text alone.
    return Item{text(record, "id").value_or("?"), *raw, std::nullopt};
}

std::vector<Item> loadItems(const std::string& source, long count, const std::filesystem::path& folder) {
    if (source == "recordings") return recordingItems(count, folder);
    std::vector<Item> items;
    for (const auto& record : loadHistoryRecords(folder)) {
        // The limit counts accepted items, not records read, so short dictations and commands do
        // not use it up.
        if (static_cast<long>(items.size()) >= count) break;
        if (auto item = historyItem(record)) items.push_back(std::move(*item));
    }
    return items;
}

// Finds the longest common word sequence with two rows in place of a full table. "Send it now"
// against "send it right now" shares 3 words, so the result is 2 × 3 / (3 + 4), about 0.86. Case
// and punctuation do not count.
double wordSimilarity(const std::string& first, const std::string& second) {
    auto a = unicode::runsWhere(unicode::lowercased(first), isWordCharacter);
    auto b = unicode::runsWhere(unicode::lowercased(second), isWordCharacter);
    if (a.empty() && b.empty()) return 1;
    std::vector<size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        // After the swap the finished row is in previous, which is why the result is read from
        // there. If the first text has no words the loop does not run and the zeros give 0.
        std::swap(previous, current);
    }
    return 2.0 * double(previous[b.size()]) / double(a.size() + b.size());
}

double median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // For 1, 2, 3 and 10 this gives (2 + 3) / 2 = 2.5, where upperMedian gives 3. Both sort their
    // own copy, so the caller's order is kept.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double upperMedian(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> whitespaceWords(const std::string& text) { return unicode::splitAtWhitespace(text); }

std::optional<std::string> correctionText(const nlohmann::json& record) {
    auto raw = text(record, "raw");
    if (!raw || isCommand(record)) return std::nullopt;
    // Cues are looked for after the rules have run and in lower case, so a cue must itself be
    // lower case to match. The search is by substring, and what is returned is the raw text, not
    // the cleaned one.
    std::string cleaned = unicode::lowercased(applyRules(*raw));
    for (std::string_view cue : correctionCues())
        if (cleaned.find(cue) != std::string::npos) return raw;
    return std::nullopt;
}

std::vector<Pass> historyPasses(const std::string& text) {
    auto words = unicode::splitOmittingEmpty(text, ' ');
    // The pause does not depend on the text, so it is worked out once for all the sentence ends.
    bool paused = ParagraphCache::pausedAtEnd(quietAfterTalking(), 16000);
    std::vector<Pass> passes;
    double last = 0;
    for (size_t index = 0; index < words.size(); ++index) {
        // Empty pieces were left out by the split, so each word has a last character. A sentence
        // closed by a quotation mark does not count as an end here.
        char end = words[index].back();
        if (end != '.' && end != '!' && end != '?') continue;
        // A sentence ending with the 50th word ends at 50 / 2.5 = 20 s; if the last pass was at
        // word 30, or 12 s, the rule sees 8 s since then.
        double talk = double(index + 1) / wordsPerSecond;
        // A sentence end that is not yet due leaves last alone, so the time since the last pass
        // keeps growing until a later end qualifies.
        if (!paragraphPassDue(talk, talk - last, paused)) continue;
        // The text heard runs from the first word, not from the previous pass, and is joined again
        // with single spaces.
        passes.push_back({talk, index + 1, unicode::joined({words.begin(), words.begin() + long(index + 1)}, " ")});
        last = talk;
    }
    return passes;
}

foundationmodels::LanguageModel& Environment::languageModel() const {
    // A given model is held by plain pointer, so it must outlive the use of this environment.
    return model ? *model : foundationmodels::systemLanguageModel();
}

std::filesystem::path Environment::folder() const {
    return applicationFolder.empty() ? foundation::Folders::applicationSupport() / "Quendra" : applicationFolder;
}

void Environment::write(const std::string& text) const {
    if (print) print(text);
    else foundation::writeAll(STDOUT_FILENO, text);
}

void Environment::settle() const {
    if (settleSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(settleSeconds));
}

bool modelAvailable(const Environment& environment) {
    // The test formatter is asked about first, so with one in place the language model is not
    // touched.
    if (Cleaner::hasTestFormatter() ||
        environment.languageModel().availability() == foundationmodels::Availability::available)
        return true;
    environment.write(modelUnavailableText(environment.languageModel()) + "\n");
    return false;
}

std::string modelLine(const Environment& environment) {
    if (Cleaner::hasTestFormatter()) return {};
    return "language model: " + environment.languageModel().description() + "\n";
}

}  // namespace quendra::ParagraphBench
