#pragma once
// A word or phrase of the user's dictionary with the forms the recognizer hears it as.
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra {

struct DictionaryEntry {
    foundation::UUID id;
    std::string term;
    std::string soundsLike;  // heard forms separated by commas
    std::optional<bool> autoAdded;  // absent equals only absent
    // Field by field; texts compare by canonical equivalence, case and spacing count.
    bool operator==(const DictionaryEntry& other) const;

    // soundsLike split at commas, each piece trimmed of blanks and tabs, empty pieces dropped.
    std::vector<std::string> heardForms() const;

    // The word list of the entries: per entry with a non-blank term one line "term, heard,
    // forms", lines ended by line feeds (an empty list gives a single line feed).
    static std::string exportText(const std::vector<DictionaryEntry>& entries);

    void writeJSON(foundation::JSONWriter& writer) const;
    static DictionaryEntry fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
