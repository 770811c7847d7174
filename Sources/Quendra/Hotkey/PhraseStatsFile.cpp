/*
 * Turns the list of entries into JSON text and back. Writing goes key by key through JSONWriter;
 * reading parses the text, checks each item in entryFromJSON and gives up on the whole list when
 * one fails, so the caller can keep the damaged text instead of losing part of it.
 */
#include "Sources/Quendra/Hotkey/PhraseStatsFile.hpp"

#include "Platform/Foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quendra::PhraseStats {
namespace {

std::map<std::string, int64_t> countsFromJSON(const nlohmann::json& object) {
    std::map<std::string, int64_t> counts;
    // The caller has checked for an object, as items() would also walk an array, with indexes as
    // its keys.
    for (const auto& [text, count] : object.items()) counts[text] = count.get<int64_t>();
    return counts;
}

// Throws on anything but an entry with all seven keys of the right types.
Entry entryFromJSON(const nlohmann::json& item) {
    for (const char* key : {"kind", "phrase", "hits", "likelyMisses", "wakeSeconds", "heardAs", "missedAs"})
        if (!item.contains(key)) throw std::runtime_error(std::string("missing ") + key);
    const auto& heard = item.at("heardAs");
    const auto& missed = item.at("missedAs");
    // Checked by hand because get would turn 2.5 into 2 hits without an error; get<std::string>
    // throws by itself on a kind or phrase of another type.
    if (!heard.is_object() || !missed.is_object() || !item.at("hits").is_number_integer() ||
        !item.at("likelyMisses").is_number_integer() || !item.at("wakeSeconds").is_number())
        throw std::runtime_error("wrong type");
    return {item.at("kind").get<std::string>(),
            item.at("phrase").get<std::string>(),
            item.at("hits").get<int64_t>(),
            item.at("likelyMisses").get<int64_t>(),
            item.at("wakeSeconds").get<double>(),
            countsFromJSON(heard),
            countsFromJSON(missed)};
}

void writeCounts(foundation::JSONWriter& writer, const std::map<std::string, int64_t>& counts) {
    writer.beginObject();
    for (const auto& [text, count] : counts) {
        writer.key(text);
        writer.value(count);
    }
    writer.endObject();
}

}  // namespace

std::string entriesJSON(const std::vector<Entry>& entries) {
    foundation::JSONWriter writer;
    writer.beginArray();
    for (const auto& entry : entries) {
        writer.beginObject();
        // These names must stay those entryFromJSON asks for, or the next load takes the file for
        // damaged.
        writer.key("kind").value(entry.kind);
        writer.key("phrase").value(entry.phrase);
        writer.key("hits").value(entry.hits);
        writer.key("likelyMisses").value(entry.likelyMisses);
        writer.key("wakeSeconds").value(entry.wakeSeconds);
        writer.key("heardAs");
        writeCounts(writer, entry.heardAs);
        writer.key("missedAs");
        writeCounts(writer, entry.missedAs);
        writer.endObject();
    }
    writer.endArray();
    return writer.finish() + "\n";
}

std::optional<std::vector<Entry>> decodeEntries(const std::string& text) {
    try {
        std::vector<Entry> read;
        auto list = nlohmann::json::parse(text);
        // An empty array passes and gives an empty list, which callers must tell apart from
        // nullopt.
        if (!list.is_array()) return std::nullopt;
        for (const auto& item : list) read.push_back(entryFromJSON(item));
        return read;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quendra::PhraseStats
