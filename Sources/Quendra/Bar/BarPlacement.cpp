/*
 * Computes the bar's frames from the values passed in, and the texts and choices the settings show
 * for them; it keeps no state. A dropped frame becomes fractions in spot, and openingFrame turns
 * them back into a frame, so both must use the same reference point: the middle of the top edge.
 * Frames opened from a spot and frames resized from the top pass through snap.
 */
#include "Sources/Quendra/Bar/BarPlacement.hpp"

#include <algorithm>
#include <set>

namespace quendra {
namespace BarPlacement {
namespace {

constexpr double kBottomInset = 60;
constexpr double kUnderMenuBar = 12;
constexpr double kSnapMargin = 4;

// One axis of the snap: the start kept within [lo, hi], or centred when the room is too small.
double snapped(double start, double length, double areaStart, double areaLength) {
    // In an area from 0 to 1000, a length of 200 may start between 4 and 796, so a start of 900
    // becomes 796. A length of 995 gives 4 and 1, an empty range, and is centred at 2.5.
    double lo = areaStart + kSnapMargin;
    double hi = areaStart + areaLength - kSnapMargin - length;
    if (lo <= hi) return std::min(hi, std::max(start, lo));
    return areaStart + areaLength / 2 - length / 2;
}

// A frame partly off the screen is held to the range 0 to 1; an area without length gives the
// middle.
double fractionOf(double offset, double length) { return length > 0 ? std::clamp(offset / length, 0.0, 1.0) : 0.5; }

double midX(const appkit::Rect& r) { return r.minX() + r.size.width / 2; }

}  // namespace

appkit::Rect openingFrame(appkit::Size size, const appkit::Rect& area, BarPosition position,
                          const std::optional<BarSpot>& spot) {
    if (spot) {
        // With y pointing up, the height is taken off to get from the top edge to the origin. On a
        // 1000 by 800 area at 0, a 200 by 50 bar with the spot (0.5, 0.9) starts at (400, 670).
        appkit::Point origin{area.minX() + spot->x * area.size.width - size.width / 2,
                             area.minY() + spot->y * area.size.height - size.height};
        return snap({origin, size}, area);
    }
    double x = midX(area) - size.width / 2;
    if (position == BarPosition::top) return {{x, area.maxY() - kUnderMenuBar - size.height}, size};
    return {{x, area.minY() + kBottomInset}, size};
}

Anchor anchor(BarPosition position, bool usedSpot) {
    // A spot records the top edge, so a bar opened from one keeps that edge when it changes size,
    // whatever position is picked.
    return usedSpot || position == BarPosition::top ? Anchor::top : Anchor::bottom;
}

appkit::Rect snap(const appkit::Rect& frame, const appkit::Rect& area) {
    return {{snapped(frame.minX(), frame.size.width, area.minX(), area.size.width),
             snapped(frame.minY(), frame.size.height, area.minY(), area.size.height)},
            frame.size};
}

BarSpot spot(const appkit::Rect& frame, const appkit::Rect& area, const std::string& screenName) {
    return {fractionOf(midX(frame) - area.minX(), area.size.width),
            fractionOf(frame.maxY() - area.minY(), area.size.height), screenName};
}

appkit::Rect resized(const appkit::Rect& frame, appkit::Size size, Anchor anchor, const appkit::Rect& area) {
    double x = midX(frame) - size.width / 2;
    // The origin is the bottom edge, so keeping minY makes the bar grow upwards; this frame is not
    // snapped.
    if (anchor == Anchor::bottom) return {{x, frame.minY()}, size};
    // A frame from 700 to 750 that becomes 80 high moves its origin to 670, so its top stays at
    // 750 unless the snap shifts it.
    return snap({{x, frame.maxY() - size.height}, size}, area);
}

std::optional<std::string> screenKey(const appkit::Screen& screen) {
    if (screen.displayUUID.empty()) return std::nullopt;
    return screen.displayUUID;
}

}  // namespace BarPlacement

std::string barChoiceTitle(BarChoice choice) {
    switch (choice) {
        case BarChoice::bottom: return "Bottom";
        case BarChoice::top: return "Top";
        case BarChoice::spot: return "Your spot";
    }
    return {};
}

std::string barPositionHintText(const std::vector<std::string>& spotScreenNames, BarPosition picked) {
    std::set<std::string> names;
    // The set sorts the names and drops duplicates, so several unnamed screens give "this screen"
    // once.
    for (const auto& name : spotScreenNames) names.insert(name.empty() ? "this screen" : name);
    if (names.empty()) return "Or drag the window by its grip. It opens where you left it.";
    std::vector<std::string> sorted(names.begin(), names.end());
    std::string list = sorted.back();
    if (sorted.size() >= 2) {
        std::string front;
        // Stops before the last name, which "and" joins: A, B and C give "A, B and C".
        for (size_t i = 0; i + 1 < sorted.size(); ++i) front += (i ? ", " : "") + sorted[i];
        list = front + " and " + sorted.back();
    }
    return std::string(sorted.size() >= 2 ? "Your spots" : "Your spot") + " on " + list + ". Other screens use " +
           barChoiceTitle(picked == BarPosition::top ? BarChoice::top : BarChoice::bottom) + ".";
}

std::vector<BarChoice> offeredBarChoices(const BarSpot::ByScreen& spots) {
    if (spots.empty()) return {BarChoice::bottom, BarChoice::top};
    return {BarChoice::bottom, BarChoice::top, BarChoice::spot};
}

BarChoice currentBarChoice(BarPosition picked, const BarSpot::ByScreen& spots) {
    // One saved spot on one screen is enough to show the spot, even though the picked position
    // still serves the other screens.
    if (!spots.empty()) return BarChoice::spot;
    return picked == BarPosition::top ? BarChoice::top : BarChoice::bottom;
}

BarPlacementSetting picking(BarChoice choice, BarPlacementSetting setting) {
    if (choice == BarChoice::spot) return setting;
    // The empty braces are the new, empty set of spots; without them currentBarChoice would go on
    // showing the spot.
    return {choice == BarChoice::top ? BarPosition::top : BarPosition::bottom, {}};
}

}  // namespace quendra
