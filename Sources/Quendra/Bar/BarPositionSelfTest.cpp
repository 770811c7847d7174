// The bar placement checks of the self-test mode, on a test screen whose visible area is x 0,
// y 25, 1440 × 900, with a bar of 520 × 104 unless a check says otherwise.
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace quendra {
namespace {

using appkit::Rect;
using appkit::Size;
using BarPlacement::Anchor;
using foundation::DefaultsDictionary;
using foundation::fixedDecimal;

// y grows upwards, so the top edge of this area is y 925, the number most of the expected frames
// below are worked out from.
const Rect kArea{{0, 25}, {1440, 900}};
const Size kBar{520, 104};

// Gives x, y, width and height, where y is the lower edge. Two decimals hide the rounding noise of
// the fractions, so frames can be compared as text.
std::string frameText(const Rect& r) {
    return fixedDecimal(r.origin.x, 2) + "," + fixedDecimal(r.origin.y, 2) + "," + fixedDecimal(r.size.width, 2) +
           "," + fixedDecimal(r.size.height, 2);
}

std::string shortest(double value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string positionText(BarPosition position) { return std::string(foundation::rawValue(position)); }
std::string anchorText(Anchor anchor) { return anchor == Anchor::top ? "top" : "bottom"; }

// The opening frame on a screen, with that screen's spot when one is saved for its key.
Rect openingOn(const std::string& key, const BarSpot::ByScreen& spots, BarPosition position) {
    // A key that isn't in the map passes nullopt, which makes openingFrame fall back to the Bottom
    // or Top position.
    auto found = spots.find(key);
    return BarPlacement::openingFrame(kBar, kArea, position,
                                      found == spots.end() ? std::nullopt : std::optional<BarSpot>(found->second));
}

std::string joined(const std::vector<std::string>& items, const char* separator = ", ") {
    return unicode::joined(items, separator);
}

// One object goes through all the check groups, so they share a single failure count, which
// decides the result of the whole run.
class Checks {
public:
    // The prefix becomes part of each printed line, and BarPlacement_test.cpp looks for one of
    // those lines in full. Change the prefix or that check's name in both places.
    void expect(const std::string& name, const std::string& got, const std::string& want) {
        SelfTest::expectString("bar position: " + name, got, want, failures);
    }
    int failures = 0;
};

void storedPositionChecks(Checks& checks) {
    std::vector<std::string> read;
    for (std::optional<DefaultsValue> stored :
         {std::optional<DefaultsValue>(), std::optional<DefaultsValue>("top"), std::optional<DefaultsValue>("left"),
          std::optional<DefaultsValue>(3)}) {
        // A new store for each case keeps the values apart: the first case sets nothing, so it
        // reads a key that was never written. The others are a known word, an unknown word and a
        // number.
        MemoryStore store;
        if (stored) store.set(*stored, "barPosition");
        read.push_back(positionText(barPositionFromStored(store.string("barPosition"))));
    }
    checks.expect("nothing saved, or a value we don't know, means Bottom", joined(read), "bottom, top, bottom, bottom");
}

void openingChecks(Checks& checks) {
    Rect bottom = BarPlacement::openingFrame(kBar, kArea, BarPosition::bottom, std::nullopt);
    // The default frame is worked out here without openingFrame: centred at 720 - 260 = 460, and
    // 60 above the lower edge at 25 + 60 = 85. The next check pins the same frame as plain
    // numbers, so a mistake in this formula shows too.
    Rect plainBottom{{kArea.minX() + kArea.size.width / 2 - kBar.width / 2, kArea.minY() + 60}, kBar};
    checks.expect("Bottom (default): exactly today's frame", frameText(bottom), frameText(plainBottom));
    checks.expect("Bottom (default): 460,85 on the test screen", frameText(bottom), "460.00,85.00,520.00,104.00");
    // An area with a negative origin shows that the origin is added in: -1920 + 960 - 210 = -1170,
    // and 0 + 60 = 60.
    checks.expect("Bottom on a screen left of the main one",
                  frameText(BarPlacement::openingFrame({420, 62}, {{-1920, 0}, {1920, 1055}}, BarPosition::bottom,
                                                       std::nullopt)),
                  "-1170.00,60.00,420.00,62.00");
    // The top edge sits at 925 - 12 = 913, so a bar 104 high has its lower edge at 809.
    checks.expect("Top: centred, 12 pt under the tray",
                  frameText(BarPlacement::openingFrame(kBar, kArea, BarPosition::top, std::nullopt)),
                  "460.00,809.00,520.00,104.00");
}

void spotChecks(Checks& checks) {
    // x is the fraction of the bar's centre and y that of its top edge: (100 + 260) / 1440 = 0.25
    // and (371 + 104 - 25) / 900 = 0.5. Both are taken from the area's origin, with y counted
    // upwards.
    BarSpot dropped = BarPlacement::spot({{100, 371}, kBar}, kArea, "Studio Display");
    checks.expect("drop: saved as fractions of the screen",
                  fixedDecimal(dropped.x, 4) + " " + fixedDecimal(dropped.y, 4) + " " + dropped.screenName,
                  "0.2500 0.5000 Studio Display");
    const BarSpot quarter{0.25, 0.5, "Studio Display"};
    checks.expect("your spot: the same frame back next time",
                  frameText(BarPlacement::openingFrame(kBar, kArea, BarPosition::bottom, quarter)),
                  "100.00,371.00,520.00,104.00");
    // A spot wins over the position, so Bottom and Top must give the same frame as long as one is
    // passed.
    checks.expect("your spot: used whichever of Bottom / Top is picked",
                  frameText(BarPlacement::openingFrame(kBar, kArea, BarPosition::bottom, quarter)) + " " +
                      frameText(BarPlacement::openingFrame(kBar, kArea, BarPosition::top, quarter)),
                  "100.00,371.00,520.00,104.00 100.00,371.00,520.00,104.00");

    // Snapping keeps the whole bar 4 pt inside the area: x stops at 1440 - 4 - 520 = 916 and y at
    // 925 - 4 - 104 = 817.
    Rect snapped = BarPlacement::snap({{1300, 880}, kBar}, kArea);
    checks.expect("drop past the edge: snaps fully on screen", frameText(snapped), "916.00,817.00,520.00,104.00");
    // The spot is made from the snapped frame, not from the raw drop: (916 + 260) / 1440 = 0.8167
    // and (921 - 25) / 900 = 0.9956. That way the next opening needs no further push.
    BarSpot edge = BarPlacement::spot(snapped, kArea, "");
    checks.expect("drop past the edge: saved where it snapped", fixedDecimal(edge.x, 4) + " " + fixedDecimal(edge.y, 4),
                  "0.8167 0.9956");
    checks.expect("drop past the edge: opens there next time",
                  frameText(BarPlacement::openingFrame(kBar, kArea, BarPosition::bottom, edge)),
                  "916.00,817.00,520.00,104.00");
}

void growthChecks(Checks& checks) {
    // The second argument tells whether a spot is in use. With one, even Bottom keeps the top
    // edge, because a spot's y is measured at the top.
    checks.expect("anchor: Bottom grows up as today; Top and a spot keep their top edge",
                  joined({anchorText(BarPlacement::anchor(BarPosition::bottom, false)),
                          anchorText(BarPlacement::anchor(BarPosition::top, false)),
                          anchorText(BarPlacement::anchor(BarPosition::bottom, true))}),
                  "bottom, top, top");
    // The first step changes only the height, so the lower edge stays at 85. The second changes
    // only the width and keeps the centre: 510 + 210 = 720, and 720 - 280 = 440.
    Rect taller = BarPlacement::resized({{510, 85}, {420, 62}}, {420, 104}, Anchor::bottom, kArea);
    Rect wider = BarPlacement::resized(taller, {560, 104}, Anchor::bottom, kArea);
    checks.expect("grows, Bottom: up from the same bottom edge, as today", frameText(taller) + " " + frameText(wider),
                  "510.00,85.00,420.00,104.00 440.00,85.00,560.00,104.00");
    // The old top edge is 851 + 62 = 913 and stays there, so the lower edge drops to 913 - 104 =
    // 809.
    checks.expect("grows, Top: down, staying 12 pt under the tray",
                  frameText(BarPlacement::resized({{510, 851}, {420, 62}}, {420, 104}, Anchor::top, kArea)),
                  "510.00,809.00,420.00,104.00");
    // Keeping the top edge at 40 + 62 = 102 would put the lower edge at -2, below the area. The
    // frame is then raised to 25 + 4 = 29, so staying inside the area comes before keeping the
    // anchor.
    checks.expect("grows, your spot near the taskbar: pushed back up inside the screen",
                  frameText(BarPlacement::resized({{100, 40}, {420, 62}}, {420, 104}, Anchor::top, kArea)),
                  "100.00,29.00,420.00,104.00");
}

void resolutionChecks(Checks& checks) {
    const BarSpot quarter{0.25, 0.5, ""};
    struct Row { const char* name; Rect area; BarSpot spot; const char* want; };
    // The first two rows apply the fractions to another area: 0.25 × 1920 - 260 = 220 and 30 + 0.5
    // × 1050 - 104 = 451, then 60 and 308.5. The next two land outside and are pushed to the 4 pt
    // margin: 0.98 gives x 1151.2, cut to 916, and 0.02 gives y -61, raised to 29. In the last row
    // the bar can't fit, so the spot is ignored and the overhang is shared: (300 - 520) / 2 = -110
    // and (100 - 104) / 2 = -2.
    const Row rows[] = {
        {"resolution up: the same relative spot", {{0, 30}, {1920, 1050}}, quarter, "220.00,451.00,520.00,104.00"},
        {"resolution down: the same relative spot", {{0, 25}, {1280, 775}}, quarter, "60.00,308.50,520.00,104.00"},
        {"a spot now off the bottom right: pushed fully on screen", kArea, {0.98, 0.02, ""},
         "916.00,29.00,520.00,104.00"},
        {"a spot now off the top left: pushed fully on screen", kArea, {0, 1, ""}, "4.00,817.00,520.00,104.00"},
        {"a screen smaller than the bar: centred on it", {{0, 0}, {300, 100}}, quarter,
         "-110.00,-2.00,520.00,104.00"},
    };
    // The position is Bottom in every row, yet no expected frame lies 60 above the lower edge: the
    // spot alone decides.
    for (const auto& row : rows)
        checks.expect(row.name, frameText(BarPlacement::openingFrame(kBar, row.area, BarPosition::bottom, row.spot)),
                      row.want);
}

void screenChecks(Checks& checks) {
    const BarSpot::ByScreen spots{{"UUID-A", {0.25, 0.5, "Studio Display"}}};
    checks.expect("a screen without a spot uses Bottom / Top",
                  joined({frameText(openingOn("UUID-B", spots, BarPosition::bottom)),
                          frameText(openingOn("UUID-B", spots, BarPosition::top)),
                          frameText(openingOn("UUID-B", {}, BarPosition::top))},
                         " "),
                  "460.00,85.00,520.00,104.00 460.00,809.00,520.00,104.00 460.00,809.00,520.00,104.00");
    // The saved keys are printed next to the fallback frame, so one check covers both halves:
    // UUID-B opens at Top while UUID-A's spot stays in the map.
    std::vector<std::string> keys;
    for (const auto& entry : spots) keys.push_back(entry.first);
    checks.expect("screen with the spot unplugged: Top on the other screen, the spot kept",
                  frameText(openingOn("UUID-B", spots, BarPosition::top)) + " " + joined(keys),
                  "460.00,809.00,520.00,104.00 UUID-A");
    checks.expect("screen plugged back in: the spot returns", frameText(openingOn("UUID-A", spots, BarPosition::top)),
                  "100.00,371.00,520.00,104.00");
}

void storedSpotChecks(Checks& checks) {
    const BarSpot::ByScreen saved{{"UUID-A", {0.25, 0.5, "Studio Display"}},
                                  {"UUID-B", {0.8, 0.1, "Built-in Retina Display"}}};
    std::vector<std::string> loaded;
    // Encodes and loads in one go, then prints the fractions with shortest() rather than a fixed
    // number of decimals, so a small loss on the way would show.
    for (const auto& [key, spot] : BarSpot::load(DefaultsValue(BarSpot::encode(saved))))
        loaded.push_back(key + " " + shortest(spot.x) + " " + shortest(spot.y) + " " + spot.screenName);
    checks.expect("saved spots load back the same", joined(loaded),
                  "UUID-A 0.25 0.5 Studio Display, UUID-B 0.8 0.1 Built-in Retina Display");

    // Only "ok" has two fractions between 0 and 1 and a name. The others hold an x of 7, an x that
    // is not a number, text in place of a dictionary, and no y. One bad entry must not cost the
    // good one.
    DefaultsDictionary stored{
        {"ok", DefaultsDictionary{{"x", 0.5}, {"y", 0.5}, {"name", "A"}}},
        {"far", DefaultsDictionary{{"x", 7.0}, {"y", 0.5}}},
        {"nan", DefaultsDictionary{{"x", std::numeric_limits<double>::quiet_NaN()}, {"y", 0.5}}},
        {"text", "no"},
        {"half", DefaultsDictionary{{"x", 0.5}}},
    };
    std::vector<std::string> kept;
    for (const auto& entry : BarSpot::load(DefaultsValue(stored))) kept.push_back(entry.first);
    checks.expect("unreadable saved spots are dropped", joined(kept), "ok");
    checks.expect("nothing saved: no spots", std::to_string(BarSpot::load(std::nullopt).size()), "0");
}

void settingsChecks(Checks& checks) {
    checks.expect("settings: the note before any drag", barPositionHintText({}, BarPosition::bottom),
                  "Or drag the window by its grip. It opens where you left it.");
    checks.expect("settings: the note after a drag names the screen",
                  barPositionHintText({"Studio Display"}, BarPosition::bottom),
                  "Your spot on Studio Display. Other screens use Bottom.");
    // The names go in as Studio, Built-in and come out as Built-in, Studio: the sentence follows
    // sorted order, not the order passed. Two names also turn "Your spot" into "Your spots".
    checks.expect("settings: two screens with a spot, Top picked",
                  barPositionHintText({"Studio Display", "Built-in Retina Display"}, BarPosition::top),
                  "Your spots on Built-in Retina Display and Studio Display. Other screens use Top.");

    const BarSpot::ByScreen one{{"UUID-A", {0.25, 0.5, "Studio Display"}}};
    // Joins the offered titles in the order they are returned, so the check covers both which
    // choices appear and their order. "Your spot" is offered only once a spot is saved.
    auto titles = [](const BarSpot::ByScreen& spots) {
        std::vector<std::string> all;
        for (BarChoice choice : offeredBarChoices(spots)) all.push_back(barChoiceTitle(choice));
        return joined(all, " | ");
    };
    checks.expect("settings: the choices shown, before and after a drag", titles({}) + ", " + titles(one),
                  "Bottom | Top, Bottom | Top | Your spot");
    auto choiceText = [](BarChoice choice) { return std::string(foundation::rawValue(choice)); };
    // A saved spot outranks the position: with one in the map the current choice is spot, though
    // Bottom is passed.
    checks.expect("settings: which choice is picked",
                  joined({choiceText(currentBarChoice(BarPosition::bottom, {})),
                          choiceText(currentBarChoice(BarPosition::top, {})),
                          choiceText(currentBarChoice(BarPosition::bottom, one))}),
                  "bottom, top, spot");
    // Each call starts from Bottom with one spot, so the two picks don't affect each other. The
    // count after the position is the number of spots left: picking Top gives "top 0", while
    // picking Your spot leaves "bottom 1".
    auto afterPicking = [&](BarChoice choice) {
        BarPlacementSetting setting = picking(choice, {BarPosition::bottom, one});
        return positionText(setting.position) + " " + std::to_string(setting.spots.size());
    };
    checks.expect("settings: picking Top forgets the spot; Your spot keeps it",
                  afterPicking(BarChoice::top) + ", " + afterPicking(BarChoice::spot), "top 0, bottom 1");

    // Collects the offending texts rather than a count, so a failure prints the very words that
    // contain the dash.
    std::vector<std::string> withDash;
    for (const std::string& text : {barPositionHintText({"Studio Display"}, BarPosition::top),
                                    barPositionHintText({}, BarPosition::bottom), std::string(barMovedNoteText)})
        if (text.find("\u2014") != std::string::npos) withDash.push_back(text);
    checks.expect("no em dashes in the bar position words", joined(withDash), "");
}

}  // namespace

// Every group runs even after a failure, so one run reports all the mismatches; the result is true
// only if the shared count is still 0.
bool runBarPositionSelfTest() {
    Checks checks;
    storedPositionChecks(checks);
    openingChecks(checks);
    spotChecks(checks);
    growthChecks(checks);
    resolutionChecks(checks);
    screenChecks(checks);
    storedSpotChecks(checks);
    settingsChecks(checks);
    return checks.failures == 0;
}

}  // namespace quendra
