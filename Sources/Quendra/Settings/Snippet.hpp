#pragma once
// A spoken cue and the text that stands in for it.
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra {

struct Snippet {
    foundation::UUID id;
    std::string trigger;
    std::string text;
    // Field by field; texts compare by canonical equivalence, case and spacing count.
    bool operator==(const Snippet& other) const;

    // The first snippet whose trigger is the whole dictation: the same words in the same order,
    // whatever the case, punctuation and spacing. Nothing for a text without words.
    static std::optional<Snippet> matching(std::string_view wholeText,
                                           const std::vector<Snippet>& snippets);

    void writeJSON(foundation::JSONWriter& writer) const;
    static Snippet fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
