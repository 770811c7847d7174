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

    void writeMembers(foundation::JSONWriter& writer) const;
    static TextOptions fromMembers(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
