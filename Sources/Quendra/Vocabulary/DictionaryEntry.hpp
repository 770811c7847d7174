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
    std::optional<bool> autoAdded;
    bool operator==(const DictionaryEntry&) const = default;

    // soundsLike split at commas, each piece trimmed of blanks and tabs, empty pieces dropped.
    std::vector<std::string> heardForms() const;

    void writeJSON(foundation::JSONWriter& writer) const;
    static DictionaryEntry fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
