#pragma once
// An application's profile: how dictated text is finished for that one app.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/TextOptions.hpp"

#include <string>

namespace quendra {

struct AppProfile : TextOptions {
    foundation::UUID id;
    std::string bundleID;
    std::string name;
    bool operator==(const AppProfile&) const = default;

    // No option set and no cleanup level of its own.
    bool isEmpty() const;
    // Lower-cases the text and drops one final period (not an ellipsis), as the options ask.
    std::string apply(const std::string& text) const;
    // The set options as "lowercase,no-period,return,<cleanup>"; empty for an empty profile.
    std::string logSummary() const;

    void writeJSON(foundation::JSONWriter& writer) const;
    static AppProfile fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
