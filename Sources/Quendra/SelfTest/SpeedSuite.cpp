/*
 * Runs the speed checks with four hooks filled in: the speaking clock's measurement, the status
 * menu's text lines, the sidebar's titles and the findings of the settings search. The hooks only
 * supply material; pass or fail comes from speedChecks, whose result is returned unchanged.
 */
#include "Sources/Quendra/SelfTest/SpeedSuite.hpp"

#include "Sources/Quendra/Capture/MicQualityMeter.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Menu/StatusMenuSpeed.hpp"
#include "Sources/Quendra/SelfTest/SettingsIndexOfDefaults.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsSearch.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"
#include "Sources/Quendra/Speed/SpeakingClock.hpp"
#include "Sources/Quendra/Speed/SpeedSelfTest.hpp"

#include <algorithm>

namespace quendra::SelfTest {
namespace {

// The first group's titles come before the second's, so a check can tell which tab follows which.
std::vector<std::string> sidebarTitles() {
    std::vector<std::string> titles;
    for (auto group : {std::span<const SettingsTab>(kSidebarFirstGroup), std::span<const SettingsTab>(kSidebarSecondGroup)})
        for (SettingsTab tab : group) titles.emplace_back(title(tab));
    return titles;
}

// The answers go by position: the speed tab, the bar switch on the General page, the Privacy row.
// Each is true when at least one result of its query fits, wherever it ranks. One index serves all
// three queries.
std::vector<bool> speedSearchFindings() {
    const auto index = settingsIndexOfDefaults();
    const auto finds = [&index](const std::string& query, auto&& wanted) {
        const auto results = SettingsSearchItem::search(query, index);
        return std::any_of(results.begin(), results.end(), wanted);
    };
    return {finds("typing speed", [](const SettingsSearchItem& item) { return item.tab == SettingsTab::speed; }),
            finds("wpm",
                  [](const SettingsSearchItem& item) {
                      return item.label == "Show dictation speed" && item.tab == SettingsTab::general;
                  }),
            finds("speed totals", [](const SettingsSearchItem& item) { return item.tab == SettingsTab::privacy; })};
}

}  // namespace

bool speedSuite() {
    SpeedCheckHooks hooks;
    hooks.measure = [](std::span<const float> samples, int sampleRate) {
        return SpeakingClock::measure<MicQualityMeter>(samples, sampleRate);
    };
    hooks.menuLines = [](std::optional<std::string> title,
                         std::optional<std::string> subtitle) -> std::optional<std::vector<std::string>> {
        // With no sample there is no state to start from, and front() on an empty list would be
        // undefined; nullopt tells this apart from a menu without lines.
        if (StatusMenu::samples().empty()) return std::nullopt;
        // A copy, so the sample itself stays unchanged and only the two speed texts differ from
        // it.
        StatusMenu::State state = StatusMenu::samples().front().state;
        state.speedTitle = std::move(title);
        state.speedSubtitle = std::move(subtitle);
        return StatusMenu::textLines(state);
    };
    hooks.tabTitles = sidebarTitles;
    hooks.searchFindings = speedSearchFindings;
    return speedChecks(hooks);
}

}  // namespace quendra::SelfTest
