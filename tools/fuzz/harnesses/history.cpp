// The application's own files: history.jsonl, a side-file list (dictionary.json: every list's
// records decode the same way), phrase-stats.json, speed-totals.json and word-notices.json. The
// first byte picks the file, the rest is its text. Any history loads, and a rewrite of what loaded
// reads back with the same dictations and kept lines; the others read to values or are refused
// with their own error, and what they read as is written and read back the same.
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "Sources/Quendra/Hotkey/PhraseStatsFile.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Sounds/WordNoticeState.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

void readHistory(std::string_view text) {
    using quendra::HistoryFile;
    const auto loaded = HistoryFile::decode(text);
    const auto again = HistoryFile::decode(HistoryFile::encode(loaded.items, loaded.kept));
    if (again.items.size() != loaded.items.size() || again.kept.size() != loaded.kept.size()) std::abort();
}

// The JSON of the text, or nothing when it is not JSON (every reader refuses that first).
std::optional<nlohmann::json> parsed(std::string_view text) {
    auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// Each element that decodes is written and decodes again to the same record.
void readDictionary(std::string_view text) {
    const auto list = parsed(text);
    if (!list || !list->is_array()) return;
    for (const auto& item : *list) {
        quendra::DictionaryEntry entry;
        try {
            entry = quendra::DictionaryEntry::fromJSON(item);
        } catch (const std::exception&) {
            continue;  // refused, as the side files' loader refuses an element
        }
        foundation::JSONWriter writer;
        entry.writeJSON(writer);
        if (!(quendra::DictionaryEntry::fromJSON(nlohmann::json::parse(writer.finish())) == entry)) std::abort();
    }
}

void readPhraseStatistics(std::string_view text) {
    using namespace quendra::PhraseStats;
    const auto entries = decodeEntries(std::string(text));
    if (entries && decodeEntries(entriesJSON(*entries)) != entries) std::abort();
}

void readSpeedTotals(std::string_view text) {
    const auto object = parsed(text);
    if (!object) return;
    quendra::SpeedLog log;
    try {
        log = quendra::SpeedLog::fromJSON(*object);
    } catch (const std::exception&) {
        return;  // refused, as the speed store refuses the file
    }
    foundation::JSONWriter writer;
    log.writeJSON(writer);
    if (!(quendra::SpeedLog::fromJSON(nlohmann::json::parse(writer.finish())) == log)) std::abort();
}

void readWordNotices(std::string_view text) {
    using namespace quendra::WordNotices;
    const auto state = decodeState(std::string(text));
    if (state && decodeState(encodeState(*state)) != state) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 5);
    if (!input) return 0;
    switch (input->reader) {
    case 0: readHistory(input->text()); break;
    case 1: readDictionary(input->text()); break;
    case 2: readPhraseStatistics(input->text()); break;
    case 3: readSpeedTotals(input->text()); break;
    default: readWordNotices(input->text()); break;
    }
    return 0;
}
