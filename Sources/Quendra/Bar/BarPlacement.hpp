#pragma once
// Where the recording bar opens on a screen and how it grows: Bottom (the default), Top, or the
// spot the user dragged it to on that screen, kept as fractions of the screen's visible area so
// that it survives a change of resolution. Screen coordinates, origin at the bottom left, y up;
// "area" is a screen's visible frame. Also the note and choices the settings show for it.
#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Geometry.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/BarPosition.hpp"
#include "Sources/Quendra/Settings/BarSpot.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra {

// What the position setting shows: a picked position, or the spot once one is saved.
enum class BarChoice { bottom, top, spot };

namespace BarPlacement {

// The edge that stays in place when the bar grows or shrinks.
enum class Anchor { bottom, top };

// The frame a bar of `size` opens with on `area`: at the screen's spot when it has one (snapped
// into the area), else 60 pt above the bottom or 12 pt under the top, centred.
appkit::Rect openingFrame(appkit::Size size, const appkit::Rect& area, BarPosition position,
                          const std::optional<BarSpot>& spot);
Anchor anchor(BarPosition position, bool usedSpot);
// The same size moved fully inside `area`, 4 pt from its edges; centred on an axis where the
// area is too small.
appkit::Rect snap(const appkit::Rect& frame, const appkit::Rect& area);
// The spot that reopens `frame` on `area`.
BarSpot spot(const appkit::Rect& frame, const appkit::Rect& area, const std::string& screenName);
// `frame` at its new size: the horizontal centre kept, and the anchored edge; a top-anchored bar
// is then snapped into `area`.
appkit::Rect resized(const appkit::Rect& frame, appkit::Size size, Anchor anchor, const appkit::Rect& area);
// The key of the screen's spot: its display UUID; nothing when the screen has none.
std::optional<std::string> screenKey(const appkit::Screen& screen);

}  // namespace BarPlacement

// The note under the position setting, from the screen names of the saved spots.
std::string barPositionHintText(const std::vector<std::string>& spotScreenNames, BarPosition picked);
// "Bottom", "Top", "Your spot".
std::string barChoiceTitle(BarChoice choice);
// Bottom and Top, and Your spot once any spot is saved.
std::vector<BarChoice> offeredBarChoices(const BarSpot::ByScreen& spots);
// The choice shown: the spot while any is saved, else the picked position.
BarChoice currentBarChoice(BarPosition picked, const BarSpot::ByScreen& spots);

struct BarPlacementSetting {
    BarPosition position = BarPosition::bottom;
    BarSpot::ByScreen spots;
    bool operator==(const BarPlacementSetting&) const = default;
};
// Picking Bottom or Top stores it and forgets every spot; picking Your spot changes nothing.
BarPlacementSetting picking(BarChoice choice, BarPlacementSetting setting);

// The note shown for a moment after a drop made a spot.
inline constexpr const char* barMovedNoteText = "Bar moved. It will open here on this screen. Settings › Put it back";

// The placement checks of the self-test mode, one "bar position: " line each; true when all pass.
bool runBarPositionSelfTest();

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::BarChoice> {
    static constexpr std::array<std::string_view, 3> names{"bottom", "top", "spot"};
};
