/*
 * Drives a real Overlay through notices and failures and checks by measurement that each status
 * text fits the place the bar gave it. Every case starts a recording, finishes it with an outcome,
 * and then reads the panel's and the view's geometry as finish left it. One bar serves all cases,
 * so their order matters where a later check reads what an earlier one left. Checks add to a
 * shared failure count instead of stopping, so one run reports every case.
 */
#include "Sources/Quendra/Bar/NoticeBarLayoutSelfTest.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/SelfTestBar.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace quendra::NoticeBar {
namespace {

struct Row {
    const char* label;
    const char* status;
};

// 220 bytes, with a service host name of ours of 19 characters.
constexpr const char* kLongError =
    "The operation couldn’t be completed. (NSURLErrorDomain error -1009: The Internet connection appears to be "
    "offline, and the reading voice could not be downloaded from cdn.quendra-app.com; try again when you are online.)";

constexpr std::array<Row, 5> kRows{{
    {"clipboard fallback (browser, no text box)", "No text box in focus: text is on the clipboard (Ctrl+V)"},
    {"offline", "The Internet connection appears to be offline."},
    {"Firefox tab command", "Firefox can only go to the next, previous or a numbered tab"},
    {"a long error wraps", kLongError},
    {"a short one", "Listener paused"},
}};

// Cuts the fraction off rather than rounding: 559.9 prints as 559. It serves the detail text
// alone; the checks compare the full values.
std::string whole(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

// "560.0": the number with its fraction, in the C locale.
std::string decimal(double value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

// Call it straight after finish: it reads the frame, status rectangle and wrap flag that the bar
// holds at that moment, and measures the text anew against them.
void noticeFitCheck(const std::string& name, Overlay& bar, const std::string& status, int& failures) {
    const appkit::Size size = bar.panel().frame().size;
    const appkit::Rect frame = bar.view().statusSize();
    const bool wraps = bar.view().wrapStatus;
    // Styled by the view's own statusText, so that the measured text matches the one the bar lays
    // out.
    const StyledText text = OverlayView::statusText(status, BarColors::white);
    const double oneLine = BarPainting::lineWidth(nullptr, text);
    // On a bar 560 wide the status may run from x 13.5 to 546.5, and it may not go below y 30 or
    // above the bar's height.
    const bool inside = frame.minX() >= 13.5 && frame.maxX() <= size.width - 13.5 && frame.minY() >= 30 &&
                        frame.maxY() <= size.height;
    // Wrapped text is measured by its height at the given width, a single line by its width; both
    // get half a point of slack.
    const bool fits = wraps ? BarPainting::wrappedHeight(nullptr, text, frame.size.width) <= frame.size.height + 0.5
                            : oneLine <= frame.size.width + 0.5;
    // A status on one line must also start at x 54 or further right; a wrapped one may begin
    // nearer the edge.
    const bool passed = inside && fits && (wraps || frame.minX() >= 54);
    const std::string detail = "bar " + whole(size.width) + "x" + whole(size.height) + ", status at x " +
                               whole(frame.minX()) + "..." + whole(frame.maxX()) + " y " + whole(frame.minY()) + "..." +
                               whole(frame.maxY()) + ", wraps " + (wraps ? "true" : "false") + ", text one line " +
                               whole(oneLine) + " pt";
    noticeCheck(name, passed, detail, failures);
}

// Brings the bar up in its recording phase with a silent level. This has to come before finish,
// which does nothing on a hidden bar.
void record(Overlay& bar, const std::optional<std::string>& app, const std::string& hotkey, bool liveText) {
    bar.showRecording(app, hotkey, liveText, std::nullopt, std::nullopt, [] { return 0.0f; });
}

}  // namespace

void noticeCheck(const std::string& name, bool passed, const std::string& detail, int& failures) {
    if (passed) return SelfTest::print("ok   notice fit: " + name + "\n");
    ++failures;
    SelfTest::print("FAIL notice fit: " + name + "\n     " + detail + "\n");
}

bool layoutSelfTest() {
    int failures = 0;
    SelfTestBar selfTestBar;
    Overlay& bar = selfTestBar.bar();
    for (const Row& row : kRows) {
        record(bar, std::nullopt, "", false);
        bar.finish(Overlay::Outcome::notice(row.status), 2.2, std::nullopt);
        noticeFitCheck(std::string("notice: ") + row.label, bar, row.status, failures);
    }
    for (const Row& row : kRows) {
        // Unlike the notices above, these start with an app name and a hotkey on the bar, so the
        // failure is laid out after a fuller recording.
        record(bar, std::string("Quendra"), "Right Alt", false);
        bar.finish(Overlay::Outcome::failed(row.status), std::nullopt, std::nullopt);
        noticeFitCheck(std::string("failed after a dictation: ") + row.label, bar, row.status, failures);
    }
    const std::string clipboard = kRows[0].status;
    for (const auto& [name, status] : {std::pair<std::string, std::string>{"notice with a detail line", clipboard},
                                       {"long notice with a detail line", kLongError}}) {
        // Live text is on here, so the bar has a detail line to lay out along with the status.
        record(bar, std::nullopt, "", true);
        bar.showLiveText("Hello Ivo, see you at three.", std::optional<PowerWords::Options>());
        bar.finish(Overlay::Outcome::notice(status), 2.2, std::nullopt);
        noticeFitCheck(name, bar, status, failures);
    }
    // Reads the bar as the last pass of the loop above left it, so the long notice must stay last
    // in that list.
    const double wideWidth = bar.panel().frame().size.width;
    noticeCheck("a long status wraps rather than growing past the widest bar", bar.view().wrapStatus && wideWidth <= 560,
                std::string("wraps ") + (bar.view().wrapStatus ? "true" : "false") + ", width " + decimal(wideWidth),
                failures);
    // A new recording and a short notice show that the width comes back down after the wide bar.
    record(bar, std::nullopt, "", false);
    bar.finish(Overlay::Outcome::notice("Listener paused"), 2.2, std::nullopt);
    const double shortWidth = bar.panel().frame().size.width;
    noticeCheck("a short notice keeps the 300 px bar", shortWidth == 300, "width " + decimal(shortWidth), failures);
    bar.hide();
    return failures == 0;
}

}  // namespace quendra::NoticeBar
