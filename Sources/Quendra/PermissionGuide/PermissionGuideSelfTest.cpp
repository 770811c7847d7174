/*
 * Checks the guide's wording, links, step timing and animation poses without opening a panel or
 * reading the real time. Expected texts are spelled out here and compared as joined strings, while
 * the step machine is driven by made-up instants counted from one fixed start. Each check adds to
 * a shared failure count and the run goes on after a mismatch, so one pass reports them all. The
 * result is true only when that count is still zero at the end.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuideSelfTest.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/PermissionGuide/GuideAnimation.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"

namespace quendra::PermissionGuideChecks {
namespace {

using Clock = std::chrono::system_clock;
using GuideDone::Step;

void check(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectOneLine("permission guide: " + name, got, want, failures);
}
void checkFlag(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool("permission guide: " + name, got, want, failures);
}

// Only a done step carries a time, given in seconds after t0 with one decimal: done one second
// after t0 reads "done notice since 1.0". Other steps give just their word.
std::string stepText(const Step& step, Clock::time_point t0) {
    if (!step.isDone()) return GuideDone::word(step);
    return "done notice since " +
           foundation::fixedDecimal(std::chrono::duration<double>(step.since - t0).count(), 1);
}

// The joined texts as the suite fixes them for a pane and its name.
std::string wantedTexts(bool microphone, const std::string& paneName) {
    const std::string shared2 = "Not in the list? Drag this icon into the list on the left, then switch it on.";
    std::vector<std::string> lines{
        microphone ? "Let Quendra hear you" : "Let Quendra type for you",
        microphone ? "So it can hear you while you dictate. Takes about 10 seconds."
                   : "So it can put your words where you are typing. Your system calls this Accessibility.",
        "Check " + PlatformWords::settingsApp() + " › Privacy & Security › " + paneName,
        "Open it again",
        "Find Quendra in the list and switch it on, like this:",
        "Find Quendra in the list and switch it on.",
        shared2,
        "Not in the list? Drag the icon into it, then switch it on.",
        microphone ? "-" : "Your system may ask for your password. That is normal.",
        "← Drag me",
        "Hold the mouse button down the whole way.",
        "Waiting for the switch. This turns green by itself.",
        "Switched on but still not working?",
        "Your computer sometimes keeps an old copy of the switch. Remove it and add it again:",
        "Click Quendra in the list so it turns blue.",
        "Click the − button under the list.",
        "Drag this icon into the list again, then switch it on.",
        "Still not working after that? Quit Quendra from its tray icon and open it again.",
        "Quendra",
        microphone ? "Microphone is on" : "Permission to type is on",
        "You can close " + PlatformWords::settingsApp() + ".",
        "OK"};
    std::string text;
    // Joins the same way as GuideText::joined(), since the two strings have to match exactly, line
    // breaks included.
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

bool selfTest() {
    int failures = 0;
    using Pane = SystemSettingsPane;
    // Both versions expect the same text, which pins down that the version has no influence on the
    // microphone guide.
    for (int version : {26, 27})
        check("microphone texts (system version " + std::to_string(version) + ")",
              GuideText::make(Pane::microphone, version, false).joined(), wantedTexts(true, "Microphone"), failures);
    // 26 and 27 are the two sides of the boundary where the pane's name changes.
    for (const auto& [version, name] :
         std::vector<std::pair<int, std::string>>{{26, "Accessibility"}, {27, "Device Control and Data Access"}})
        check("accessibility texts (system version " + std::to_string(version) + ")",
              GuideText::make(Pane::accessibility, version, false).joined(), wantedTexts(false, name), failures);

    // The one case here with the list on the right; arrow and sentence are checked together
    // because they must name the same side.
    const GuideText right = GuideText::make(Pane::microphone, 27, true);
    check("panel on the settings app's left: the list is on the right", right.dragArrow + " | " + right.step2,
          "→ | Not in the list? Drag this icon into the list on the right, then switch it on.", failures);

    struct Row {
        Pane pane;
        int version;
        std::string name, address;
    };
    const std::string prefix = "x-apple.systempreferences:com.apple.preference.security?";
    // The displayed name changes between versions but the address does not, so both accessibility
    // rows share one link.
    for (const Row& row : std::vector<Row>{{Pane::microphone, 26, "Microphone", prefix + "Privacy_Microphone"},
                                           {Pane::microphone, 27, "Microphone", prefix + "Privacy_Microphone"},
                                           {Pane::accessibility, 26, "Accessibility", prefix + "Privacy_Accessibility"},
                                           {Pane::accessibility, 27, "Device Control and Data Access",
                                            prefix + "Privacy_Accessibility"}}) {
        // No place is set on this model, so its text is expected to carry the default path line.
        const GuideModel model(row.pane, row.version, Step::waiting());
        const std::string lead = row.name + " (system version " + std::to_string(row.version) + ")";
        check(lead + ": Open it again opens the guide's deep link", PermissionGuide::deepLink(model.pane()),
              row.address, failures);
        checkFlag(lead + ": same as the link the guide opens",
                  PermissionGuide::deepLink(model.pane()) == PermissionGuide::deepLink(row.pane), true, failures);
        // The guide shown on this desktop: the sound server's input and the accessibility bus Linux
        // runs, not a switch.
        const GuideText text = model.text();
        // The expected line depends on the pane alone: rows for 26 and 27 want the same words,
        // unlike the names from make() checked next.
        check(lead + ": Check line ends in the pane name", text.checkPrefix + " " + text.paneName,
              row.pane == Pane::microphone ? "Check your desktop's sound settings: Input"
                                           : "Check that the accessibility bus runs: at-spi2-core",
              failures);
        check(lead + ": pane name is the one the code uses", GuideText::make(row.pane, row.version, false).paneName,
              row.pane == Pane::microphone ? "Microphone"
              : row.version < 27           ? "Accessibility"
                                           : "Device Control and Data Access",
              failures);
    }
    // Follows whatever version is in effect when the test runs, so the expectation is chosen by
    // the same boundary instead of being fixed.
    check("this computer's pane name", GuideText::make(Pane::accessibility, guideSystemVersion(), false).paneName,
          guideSystemVersion() < 27 ? "Accessibility" : "Device Control and Data Access", failures);

    // A fixed instant keeps the run repeatable; the checks below use only distances from it.
    const Clock::time_point t0 = Clock::time_point(std::chrono::seconds(978307200 + 1000000));
    check("opened while already on", stepText(GuideDone::initial(true), t0), "closed", failures);
    check("opened while off", stepText(GuideDone::initial(false), t0), "waiting", failures);

    Step step = Step::waiting();
    std::vector<std::string> log;
    int doneCount = 0;
    // Stays negative if the guide never closes; the check on the notice's length then prints "-1.0
    // s" and fails instead of showing a made-up duration.
    double closedAt = -1;
    // 41 ticks of 0.2 s cover 0 to 8 s at the guide's own polling pace. The grant comes at tick 5,
    // which is 1.0 s, and the notice ends at tick 20, which is 4.0 s. The remaining ticks, still
    // granted, would reveal a second notice.
    for (int tick = 0; tick <= 40; ++tick) {
        const double seconds = 0.2 * tick;
        // The cast is needed because a duration in fractional seconds does not convert to the
        // clock's whole ticks by itself.
        const auto now = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        const Step updated = GuideDone::next(step, tick >= 5, now);
        // Only changes are logged, so a notice that stays up for many ticks gives one entry.
        if (updated == step) continue;
        step = updated;
        log.push_back(foundation::fixedDecimal(seconds, 1) + " " + GuideDone::word(step));
        if (step.isDone()) ++doneCount;
        if (step.kind == Step::Kind::closed) closedAt = seconds;
    }
    check("done notice shown once per grant", std::to_string(doneCount), "1", failures);
    std::string joined;
    for (const auto& entry : log) joined += (joined.empty() ? "" : ", ") + entry;
    check("done notice then closes about 3 s later", joined, "1.0 done notice, 4.0 closed", failures);
    check("done notice up for", foundation::fixedDecimal(closedAt < 0 ? -1 : closedAt - 1.0, 1) + " s", "3.0 s",
          failures);

    const auto at = [&](double seconds) {
        return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    // A repeated grant must not restart the 3 seconds: asked at 1 s, the step still counts from
    // 0.0.
    check("setup's own 'is on' call while already done keeps the first time",
          stepText(GuideDone::next(Step::done(t0), true, at(1)), t0), "done notice since 0.0", failures);
    // Exactly 3 s is already enough to close, and losing the grant neither shortens nor cancels
    // the notice.
    check("switched off again during the notice: still closes on time",
          stepText(GuideDone::next(Step::done(t0), false, at(3)), t0), "closed", failures);
    // Closed is final: a grant still held at 5 s does not bring the notice back.
    check("no second notice after closing", stepText(GuideDone::next(Step::closed(), true, at(5)), t0), "closed",
          failures);

    // Starts at waiting and is moved by setStep(), the same call the guide makes when a tick
    // changes the step.
    GuideModel model(Pane::microphone, guideSystemVersion(), Step::waiting());
    checkFlag("model shows steps while waiting", model.step().isDone(), false, failures);
    model.setStep(Step::done(t0));
    checkFlag("model shows the done notice", model.step().isDone(), true, failures);

    // Pictures: two moments a quarter loop apart draw differently only when animating.
    const auto moves = [&](bool reduceMotion) {
        const bool animating = GuideAnimation::animates(false, reduceMotion);
        const auto first = GuideAnimation::phase(animating, GuideAnimation::switchPeriod, at(0));
        const auto later = GuideAnimation::phase(animating, GuideAnimation::switchPeriod, at(0.8));
        return !(GuideAnimation::switchPose(first) == GuideAnimation::switchPose(later));
    };
    checkFlag("Reduce Motion on: no animation", moves(true), false, failures);
    checkFlag("Reduce Motion off: animates", moves(false), true, failures);
    // The first argument asks for a still picture, which must show the switch on even though
    // motion is not reduced; otherwise the picture would show the state the user is meant to
    // leave.
    checkFlag("still picture: switch on",
              GuideAnimation::switchPose(GuideAnimation::phase(GuideAnimation::animates(true, false), 3.2, at(0)))
                  .switchOn,
              true, failures);
    // Phases are fractions of the loop: 0.0 is its start and 0.5 its middle, by which time the
    // demo's click must have happened.
    check("switch demo: off at the start, on after the click",
          std::string(GuideAnimation::switchPose(0.0).switchOn ? "true" : "false") + " " +
              (GuideAnimation::switchPose(0.5).switchOn ? "true" : "false"),
          "false true", failures);

    // The summary is printed either way, after the last check, so its count is complete.
    SelfTest::print(failures == 0 ? "All permission guide checks passed\n"
                                  : std::to_string(failures) + " permission guide check(s) failed\n");
    return failures == 0;
}

}  // namespace quendra::PermissionGuideChecks
