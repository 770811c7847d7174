#pragma once
// The text options an app or website profile applies to a dictation, and their JSON members
// ("lowercase", "noFinalPeriod", "pressReturn", then "cleanup" only when set).
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace foundation { class JSONWriter; }

namespace quendra {

struct TextOptions {
    bool lowercase = false;
    bool noFinalPeriod = false;
    bool pressReturn = false;
    std::optional<CleanupLevel> cleanup;
    bool operator==(const TextOptions&) const = default;

    // An option is on or a cleanup level of its own is chosen.
    bool setsSomething() const {
        return lowercase || noFinalPeriod || pressReturn || cleanup.has_value();
    }

    void writeMembers(foundation::JSONWriter& writer) const;
    // With `flagsOptional`, a missing or null flag reads as off; otherwise each is required.
    static TextOptions fromMembers(const nlohmann::json& object,
                                   bool flagsOptional = false);  // throws JSONReadError
};

}  // namespace quendra
