#pragma once
// The remembered state of the word notices and the two one-time tips, and word-notices.json, the
// file that holds it: written and read back, nothing else.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra::WordNotices {

using DictionaryAutoAdd::AddedWord;

inline constexpr const char* fileName = "word-notices.json";

struct State {
    std::vector<AddedWord> pending;  // added and not yet announced
    int64_t introShown = 0;          // introductory notices shown (first, then choose)
    std::optional<foundation::Date> lastShown;
    std::optional<foundation::Date> lastDigest;
    std::optional<std::vector<std::string>> tipsShown;  // "listeningKey", "bluetoothStart"
    std::optional<int64_t> bluetoothSnooze;
    bool operator==(const State&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static State fromJSON(const nlohmann::json& object);  // throws JSONReadError
    bool hasShownTip(const std::string& tip) const;
};

// The state as word-notices.json holds it, and back (none when the text does not decode).
std::string encodeState(const State& state);
std::optional<State> decodeState(const std::string& text);

}  // namespace quendra::WordNotices
