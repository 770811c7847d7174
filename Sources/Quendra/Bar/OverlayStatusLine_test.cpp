/*
 * Checks the status line by writing the view's fields directly and comparing the text, or the
 * whole line with both colours. The clock moves by hand, so the time limits are tested on either
 * side without waiting. Each test gets a fresh view from the fixture, while the table tests reuse
 * one view and therefore set the fields they vary again for each row.
 */
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace BarColors;
using Outcome = Overlay::Outcome;
using StatusLine = OverlayView::StatusLine;

class OverlayStatusLineTest : public ::testing::Test {
protected:
    // Declared before view, which is built from it; members are initialised in this order.
    foundation::ManualClock clock;
    OverlayView view{clock};
    // Marks the microphone ready now and then lets the time pass, so readiness ends up that many
    // seconds in the past. shownAt falls behind by the same amount.
    void readyAgo(double seconds) {
        view.micReady = true;
        view.micReadyAt = clock.now();
        clock.advance(seconds);
    }
};

// 0.9 s stays under the first whole second and shows no number; 0.9 + 11.8 = 12.7 is cut to 12.
TEST_F(OverlayStatusLineTest, ProcessingCountsWholeSecondsOfTheWait) {
    view.phase = Overlay::Processing{Overlay::Stage::transcribing};
    view.processingSince = clock.now();
    clock.advance(0.9);
    EXPECT_EQ(view.statusLine().text, "Transcribing…");
    clock.advance(11.8);
    EXPECT_EQ(view.statusLine().text, "Transcribing… 12s");
    view.phase = Overlay::Processing{Overlay::Stage::rewriting};  // a new stage keeps counting
    // The count comes from processingSince, which a change of stage leaves alone.
    EXPECT_EQ(view.statusLine().text, "Rewriting… 12s");
    EXPECT_EQ(view.statusLine().textColor, white.withAlpha(0.9));
    // Samples the pulse at different points of its sine, from 0 through near the top at frame 7 to
    // below the middle at frame 40; the margin of 1e-9 absorbs rounding.
    for (int frame : {0, 7, 21, 40}) {
        view.frame_ = frame;
        double alpha = view.statusLine().outline.alpha;
        EXPECT_GE(alpha, 0.45 - 1e-9);
        EXPECT_LE(alpha, 0.8 + 1e-9);
    }
    view.frame_ = 0;
    EXPECT_NEAR(view.statusLine().outline.alpha, 0.625, 1e-9);
}

// The view starts its time at construction, so 0.2 s lies within the grace of 0.3 and 0.4 s beyond
// it.
TEST_F(OverlayStatusLineTest, AMicrophoneThatStartsQuicklyNeverShowsStarting) {
    clock.advance(0.2);
    EXPECT_EQ(view.statusLine(), (StatusLine{"Listening", white.withAlpha(0.55), red.withAlpha(0.55)}));
    clock.advance(0.2);
    EXPECT_EQ(view.statusLine(), (StatusLine{"Starting microphone…", yellow, yellow.withAlpha(0.55)}));
    view.bluetoothMic = true;
    EXPECT_EQ(view.statusLine().text, "Activating Bluetooth microphone…");
    // Set on top of the Bluetooth flag with the microphone still not ready, which shows that this
    // rule comes first.
    view.gettingReady = true;
    EXPECT_EQ(view.statusLine().text, "Getting ready…");
}

// The limit is exclusive: at 2.9 s the note still shows, at 3.0 s it is gone.
TEST_F(OverlayStatusLineTest, AMicNoteShowsForThreeSecondsAfterTheMicGotReady) {
    view.micNote = "Using the laptop mic";
    readyAgo(2.9);
    EXPECT_EQ(view.statusLine(), (StatusLine{"Using the laptop mic", note, red.withAlpha(0.55)}));
    clock.advance(0.1);
    EXPECT_EQ(view.statusLine().text, "Listening");
}

// With no micReadyAt the note counts from shownAt. At 0.4 s its three seconds are far from over,
// yet the start message ranks above it.
TEST_F(OverlayStatusLineTest, ANoteBeforeTheMicIsReadyGivesWayToStartingAfterTheGrace) {
    view.micNote = "Using the laptop mic";
    clock.advance(0.2);
    EXPECT_EQ(view.statusLine().text, "Using the laptop mic");
    clock.advance(0.2);
    EXPECT_EQ(view.statusLine().text, "Starting microphone…");
}

// Five seconds of readiness rule out the start message, and no note is set, so the rows test the
// rules that remain.
TEST_F(OverlayStatusLineTest, RecordingRulesInTheirOrder) {
    readyAgo(5);
    struct Row {
        std::optional<MicQualityMeter::Reading> quality;
        bool handsFree, selection;
        StatusLine want;
    };
    // The first row shows that showHint alone brings the orange line, even for a quality with no
    // text. The second sets hands-free and a selection as well, and the hint still wins. The noisy
    // row has showHint off and falls through to the plain line.
    const Row rows[] = {
        {MicQualityMeter::Reading{MicQuality::fair, true, std::nullopt}, false, false, {"", orange, orange.withAlpha(0.6)}},
        {MicQualityMeter::Reading{MicQuality::quiet, true, -3.f}, true, true,
         {"Mic is faint · move closer", orange, orange.withAlpha(0.6)}},
        {MicQualityMeter::Reading{MicQuality::noSignal, true, std::nullopt}, false, false,
         {"No sound from mic", orange, orange.withAlpha(0.6)}},
        {MicQualityMeter::Reading{MicQuality::noisy, false, std::nullopt}, false, false,
         {"Listening", white.withAlpha(0.55), red.withAlpha(0.55)}},
        {std::nullopt, true, true, {"Tap Right Alt to finish · Esc cancels", purple, red.withAlpha(0.55)}},
        {std::nullopt, true, false, {"Tap Right Alt to finish · Esc cancels", white.withAlpha(0.55), red.withAlpha(0.55)}},
        {std::nullopt, false, true, {"Edit selection", purple, red.withAlpha(0.55)}},
    };
    for (const auto& row : rows) {
        // Written for each row, empty ones included, so that an earlier reading cannot decide a
        // later row.
        view.micQuality = row.quality;
        view.phase = Overlay::Recording{row.handsFree};
        view.hasSelection = row.selection;
        EXPECT_EQ(view.statusLine(), row.want) << row.want.text;
    }
}

// The finishing hint names what ends the recording: a key Quendra hears (Esc cancels too), the
// desktop's own shortcut (let go of it, or tap it; no Esc is heard), or, where no key is known,
// the links the user's binding runs.
TEST_F(OverlayStatusLineTest, TheFinishingHintNamesWhatEndsTheRecording) {
    // Past the start message, and without a reading or a note, the text depends on the key, its
    // kind and the mode.
    readyAgo(5);
    const struct {
        const char* hotkey;
        bool desktopKey;
        bool handsFree;
        const char* want;
    } rows[] = {
        {"F13", false, true, "Tap F13 to finish · Esc cancels"},
        {"F13", false, false, "Listening"},
        {"Meta+Space", true, false, "Let go of Meta+Space to finish"},
        {"Meta+Space", true, true, "Tap Meta+Space to finish"},
        {"", false, true, "Finish with your shortcut (quendra://stop or quendra://toggle)"},
    };
    // A key the bar hears itself gets no hint while held, so that row expects the plain text; the
    // desktop's key gets one in both modes.
    for (const auto& row : rows) {
        view.hotkey = row.hotkey;
        view.desktopKey = row.desktopKey;
        view.phase = Overlay::Recording{row.handsFree};
        EXPECT_EQ(view.statusLine().text, row.want) << row.hotkey << (row.handsFree ? " hands-free" : " held");
    }
}

// Covers the six kinds, with the notice both with and without an accent. The copied row leaves its
// message empty, so it expects the platform's paste keys in the text.
TEST_F(OverlayStatusLineTest, EveryOutcomeHasItsTextAndColours) {
    struct Row { Outcome outcome; std::optional<BarColor> accent; StatusLine want; };
    const Row rows[] = {
        {Outcome::failed("Microphone not found"), std::nullopt, {"Microphone not found", orange, orange.withAlpha(0.6)}},
        {Outcome::notice(""), std::nullopt, {"", white.withAlpha(0.9), blue.withAlpha(0.6)}},
        {Outcome::notice("Saved"), green, {"Saved", green, green.withAlpha(0.55)}},
        {{Outcome::Kind::pasted, ""}, std::nullopt, {"✓ Pasted", green, green.withAlpha(0.6)}},
        {{Outcome::Kind::rewritten, ""}, std::nullopt, {"✓ Rewritten", green, green.withAlpha(0.6)}},
        {{Outcome::Kind::copied, ""}, std::nullopt, {"Copied — press Ctrl+V", yellow, yellow.withAlpha(0.6)}},
        {{Outcome::Kind::nothingHeard, ""}, std::nullopt, {"Didn't catch that", orange, orange.withAlpha(0.6)}},
    };
    for (const auto& row : rows) {
        view.phase = Overlay::Done{row.outcome};
        // Set for each row, so the green of the accented notice does not carry over to the next
        // ones.
        view.accent = row.accent;
        EXPECT_EQ(view.statusLine(), row.want) << row.want.text;
    }
}

}  // namespace
}  // namespace quendra
