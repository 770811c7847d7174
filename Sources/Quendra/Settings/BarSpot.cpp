/*
 * Converts the bar's spots between a map keyed by screen and the nested dictionary kept in the
 * user defaults. Loading judges each screen by itself, so one bad entry does not cost the others.
 */
#include "Sources/Quendra/Settings/BarSpot.hpp"

#include <cmath>

namespace quendra {
namespace {

// A whole number may be stored as an integer, so both number types are accepted: an integer 1
// gives 1.0. Another type counts as missing.
std::optional<double> fraction(const foundation::DefaultsDictionary& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    double value;
    if (auto d = found->second.get<double>()) value = *d;
    else if (auto i = found->second.get<int64_t>()) value = static_cast<double>(*i);
    else return std::nullopt;
    // NaN is false in both comparisons, so isfinite is what keeps it out.
    if (!std::isfinite(value) || value < 0 || value > 1) return std::nullopt;
    return value;
}

}  // namespace

BarSpot::ByScreen BarSpot::load(const std::optional<foundation::DefaultsValue>& stored) {
    ByScreen spots;
    const auto* screens = stored ? stored->get<foundation::DefaultsDictionary>() : nullptr;
    if (!screens) return spots;
    for (const auto& [screen, value] : *screens) {
        const auto* entry = value.get<foundation::DefaultsDictionary>();
        if (!entry) continue;
        auto x = fraction(*entry, "x"), y = fraction(*entry, "y");
        if (!x || !y) continue;
        // Unlike x and y, the name may be missing or not text; the spot is then kept with an empty
        // name.
        std::string name;
        if (auto found = entry->find("name"); found != entry->end())
            if (auto text = found->second.get<std::string>()) name = *text;
        spots[screen] = BarSpot{*x, *y, name};
    }
    return spots;
}

foundation::DefaultsDictionary BarSpot::encode(const ByScreen& spots) {
    foundation::DefaultsDictionary stored;
    for (const auto& [screen, spot] : spots)
        stored[screen] = foundation::DefaultsDictionary{
            {"x", spot.x}, {"y", spot.y}, {"name", spot.screenName}};
    return stored;
}

}  // namespace quendra
