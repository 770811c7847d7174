/*
 * Compares dictionary entries, filters them, and converts them to JSON and to word list text.
 * soundsLike stays the stored form of the heard forms: heardForms splits it afresh on each call,
 * and exportText builds its lines from that split. writeJSON and fromJSON share the same four
 * keys, so a change to one needs the same change in the other.
 */
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace quendra {

bool holdsSentencePunctuation(std::string_view text) { return text.find_first_of(".,!?") != std::string_view::npos; }

// An absent autoAdded compares unequal to true, so an entry without the flag is never counted,
// whatever its term holds.
bool DictionaryEntry::learnedFromTyping() const { return autoAdded == true && holdsSentencePunctuation(term); }

std::vector<DictionaryEntry> DictionaryEntry::withoutLearnedFromTyping(std::vector<DictionaryEntry> entries) {
    std::erase_if(entries, [](const DictionaryEntry& entry) { return entry.learnedFromTyping(); });
    return entries;
}

bool DictionaryEntry::operator==(const DictionaryEntry& other) const {
    return id == other.id && autoAdded == other.autoAdded &&
           unicode::canonicallyEqual(term, other.term) &&
           unicode::canonicallyEqual(soundsLike, other.soundsLike);
}

std::vector<std::string> DictionaryEntry::heardForms() const {
    std::vector<std::string> forms;
    std::string_view rest = soundsLike;
    while (true) {
        size_t comma = rest.find(',');
        // At the last piece comma is npos, which substr cuts down to the end of the text, so the
        // piece is kept before the loop ends. "a, ,b" gives "a" and "b".
        auto piece = unicode::trimmingBlanks(rest.substr(0, comma));
        if (!piece.empty()) forms.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return forms;
}

std::string DictionaryEntry::exportText(const std::vector<DictionaryEntry>& entries) {
    std::vector<std::string> lines;
    for (const auto& entry : entries) {
        std::string_view term = unicode::trimmingBlanks(entry.term);
        // A blank term drops the whole entry, its heard forms included.
        if (term.empty()) continue;
        std::vector<std::string> cells{std::string(term)};
        for (auto& form : entry.heardForms()) cells.push_back(std::move(form));
        lines.push_back(unicode::joined(cells, ", "));
    }
    return unicode::joined(lines, "\n") + "\n";
}

void DictionaryEntry::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("term").value(term);
    writer.key("soundsLike").value(soundsLike);
    if (autoAdded) writer.key("autoAdded").value(*autoAdded);
    writer.endObject();
}

DictionaryEntry DictionaryEntry::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // Filled by position in field order; term and soundsLike are both strings, so swapping them
    // would still compile.
    return {uuid(object, "id"), string(object, "term"), string(object, "soundsLike"),
            optionalBoolean(object, "autoAdded")};
}

}  // namespace quendra
