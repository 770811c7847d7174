#pragma once
// A list of sample texts read by the command-line audit modes: {"texts": [{"raw": "..."}, ...]}.
// Other keys are ignored; a missing key or a wrong type is a decoding error.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct Texts {
    struct Item {
        std::string raw;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> texts;

    static Texts fromJSON(const nlohmann::json& object);  // throws foundation::JSONReadError
    static Texts decode(std::string_view json);           // also throws for text that is not JSON
};

}  // namespace quendra
