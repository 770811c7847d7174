#pragma once
// A spoken cue and the text that stands in for it.
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace foundation { class JSONWriter; }

namespace quendra {

struct Snippet {
    foundation::UUID id;
    std::string trigger;
    std::string text;
    bool operator==(const Snippet&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static Snippet fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
