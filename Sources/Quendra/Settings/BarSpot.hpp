#pragma once
// Where the user dragged the bar on each screen, as fractions of the screen.
#include "Platform/Foundation/UserDefaults.hpp"

#include <map>
#include <optional>
#include <string>

namespace quendra {

struct BarSpot {
    double x = 0;
    double y = 0;
    std::string screenName;
    bool operator==(const BarSpot&) const = default;

    using ByScreen = std::map<std::string, BarSpot>;
    // A stored dictionary of {"x", "y", "name"} dictionaries; an entry whose x or y is missing,
    // not finite or outside 0...1 is skipped; anything else stored gives no spots.
    static ByScreen load(const std::optional<foundation::DefaultsValue>& stored);
    static foundation::DefaultsDictionary encode(const ByScreen& spots);
};

}  // namespace quendra
