#pragma once
// The speed suite ("speed: " lines, "speed: all passed"): the speed arithmetic, what counts, the
// log's entries and file, rounding and time texts, summaries, weeks and months, the menu line,
// the bar's labels, the typing test, typing speeds, the chart's axis, the speaking clock and the
// live corner. Everything runs in memory on an "Asia/Tokyo" calendar: no setting or file is
// touched. The pieces that live above this folder come in as hooks; a check whose hook is
// missing prints one "skip" line.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendra::SelfTest {

struct SpeedCheckHooks {
    // Speaking seconds of 16 kHz samples through the microphone quality meter.
    std::function<double(std::span<const float> samples, int sampleRate)> measure;
    // The status menu's lines around its Your Speed row for the first example state with this
    // speed row (["none"] without one); nothing when there is no example state.
    std::function<std::optional<std::vector<std::string>>(std::optional<std::string> title,
                                                          std::optional<std::string> subtitle)>
        menuLines;
    // The titles of the settings window's tabs in their order.
    std::function<std::vector<std::string>()> tabTitles;
    // Whether the settings search of "typing speed" finds the speed tab, of "wpm" the general
    // tab's "Show dictation speed", of "speed totals" the privacy tab.
    std::function<std::vector<bool>()> searchFindings;
};

bool speedChecks(const SpeedCheckHooks& hooks);

}  // namespace quendra::SelfTest
