#pragma once
// A spoken nickname for an application, and an application offered as a nickname's target.
#include "Platform/Foundation/UUID.hpp"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace foundation { class JSONWriter; }

namespace quendra {

struct AppNickname {
    foundation::UUID id;
    std::string nickname;
    std::string bundleID;
    std::string appName;
    bool operator==(const AppNickname&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static AppNickname fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

struct AppCandidate {
    std::string name;
    std::string bundleID;
    bool isRunning = false;
    bool operator==(const AppCandidate&) const = default;
};

}  // namespace quendra
