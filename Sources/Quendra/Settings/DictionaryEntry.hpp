#pragma once
// A word or phrase of the user's dictionary with the forms the recognizer hears it as.
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra {

// Whether a text holds sentence punctuation (".", ",", "!" or "?"), which no learned term holds.
bool holdsSentencePunctuation(std::string_view text);

struct DictionaryEntry {
    foundation::UUID id;
    std::string term;
    std::string soundsLike;  // heard forms separated by commas
    std::optional<bool> autoAdded;  // absent equals only absent
    // Field by field; texts compare by canonical equivalence, case and spacing count.
    bool operator==(const DictionaryEntry& other) const;

    // soundsLike split at commas, each piece trimmed of blanks and tabs, empty pieces dropped.
    std::vector<std::string> heardForms() const;
    // Added by itself with sentence punctuation in its term: typing after a dictation taken for
    // a correction by an older version, never a word the user meant.
    bool learnedFromTyping() const;
    // The entries without those learned from typing.
    static std::vector<DictionaryEntry> withoutLearnedFromTyping(std::vector<DictionaryEntry> entries);

    // The word list of the entries: per entry with a non-blank term one line "term, heard,
    // forms", lines ended by line feeds (an empty list gives a single line feed).
    static std::string exportText(const std::vector<DictionaryEntry>& entries);

    void writeJSON(foundation::JSONWriter& writer) const;
    static DictionaryEntry fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
