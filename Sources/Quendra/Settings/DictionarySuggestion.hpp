#pragma once
// A word the correction learner saw the user fix, offered for the dictionary.
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace foundation { class JSONWriter; }

namespace quendra {

struct DictionarySuggestion {
    foundation::UUID id;
    std::string term;
    std::string heard;
    int64_t count = 0;
    foundation::Date lastSeen;
    bool dismissed = false;
    std::optional<int64_t> newSightings;   // absent in files of older versions
    std::optional<bool> keepAsSuggestion;  // absent in files of older versions
    bool operator==(const DictionarySuggestion&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static DictionarySuggestion fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
