#pragma once
// A website's profile: the text options applied to dictations into pages of one domain.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/TextOptions.hpp"

#include <string>

namespace quendra {

struct SiteProfile : TextOptions {
    foundation::UUID id;
    std::string domain;
    bool operator==(const SiteProfile&) const = default;

    void writeJSON(foundation::JSONWriter& writer) const;
    static SiteProfile fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
