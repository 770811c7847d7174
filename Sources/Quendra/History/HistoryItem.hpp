#pragma once
// One dictation of the history, as the history file stores it.
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Transcription/HeardScores.hpp"

#include <cstdint>
#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra {

struct HistoryItem {
    // How long the stages of the dictation took.
    struct Timing {
        double audio = 0;     // seconds of recorded audio
        int64_t asr = 0;      // recognition, milliseconds
        int64_t cleanup = 0;  // finishing, milliseconds
        std::string via;      // the finishing path that made the text ("rules")
        bool operator==(const Timing&) const = default;
    };

    foundation::UUID id;
    foundation::Date date;
    std::string app;   // the application the text went to
    std::string raw;   // the transcript before finishing
    std::string text;  // the finished text that was delivered
    bool command = false;
    std::optional<HeardScores> scores;
    std::optional<Timing> timing;
    std::optional<bool> cancelled;  // a cancelled recording that was kept, not pasted
    std::optional<bool> notPasted;  // pasted, but no app read it: it was left on the clipboard
    std::optional<std::string> notPastedReason;  // why, when known ("your keyboard layout has no key for “ж”")
    // Members this version does not know (a later version's), as (key, value's JSON text as
    // read); written back after ours, so a rewrite never drops them.
    std::vector<std::pair<std::string, std::string>> otherMembers;
    bool operator==(const HistoryItem&) const = default;

    // Absent optional members are left out, never written as null.
    void writeJSON(foundation::JSONWriter& writer) const;
    // Throws JSONReadError for a missing required member, a wrong type or a bad UUID.
    static HistoryItem fromJSON(const nlohmann::json& object);
    // The item of one line's object text, as fromJSON reads it, with the members this version
    // does not know kept in otherMembers as they are written.
    static HistoryItem fromJSONLine(const nlohmann::json& object, std::string_view text);
};

// A list of dictations, newest first (a deque: new ones go in front, the oldest leave at the back).
using HistoryItems = std::deque<HistoryItem>;

}  // namespace quendra
