/*
 * Checks the snapshot against a real router, the log timers and the retry by moving the fixture's
 * clock, and the line format by writing and reading it back. Tests that compare whole snapshots or
 * wake phrases after parsing override the command word, since parsing takes the phrase from there
 * and not from the line.
 */
#include "Sources/Quendra/Help/LiveSettings.hpp"

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Help/HelpActions.hpp"
#include "Sources/Quendra/Help/HelpFixtures.hpp"
#include "Sources/Quendra/Help/LiveSettingsLog.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace testing::devices;

// Sets the Power clause so that it is written and read in the round trips; a live snapshot leaves
// it unset.
LiveSettings fine() {
    LiveSettings live = testing::help::allFine();
    live.commandsMustStartWithPower = false;
    return live;
}

class LiveSettingsTest : public testing::CaptureFixture {};

TEST_F(LiveSettingsTest, CurrentReadsTheSettingsTheRouterAndTheTrust) {
    add(airPods);
    add(builtIn);
    desktop.advance(0);
    MicRouter router(hardware(), *settings, desktop.dispatcher().mainLoop());
    router.start();
    desktop.advance(1);
    settings->listenTest = false;
    settings->playSounds = true;
    settings->modelStatus.set(ModelStatus::ready());
    // "auto" never counts as missing, so the line must use the "(present)" form.
    settings->microphoneUID = "auto";
    LiveSettings live = LiveSettings::current(*settings, &router, true);
    EXPECT_EQ(live.logLine(),
              "settings: wake word listening=off, mic=AirPods Pro (present), accessibility=on, model=ready, sounds=on");
    EXPECT_FALSE(live.commandsMustStartWithPower);
    EXPECT_EQ(live.wakePhrase, settings->wakePhrase.get());

    // No connected input has this UID, so the choice is missing although the router is still
    // running.
    settings->microphoneUID = "usb-uid";
    settings->modelStatus.set(ModelStatus::failed("no file"));
    live = LiveSettings::current(*settings, &router, false);
    EXPECT_TRUE(live.chosenMicMissing);
    EXPECT_EQ(live.model, LiveSettings::Model::failed);
    EXPECT_FALSE(live.accessibility);

    // The choice is still "usb-uid", so it is the absent router alone that turns the missing flag
    // off.
    live = LiveSettings::current(*settings, nullptr, true);  // no routing yet: no microphone, nothing missing
    EXPECT_FALSE(live.mic);
    EXPECT_FALSE(live.chosenMicMissing);
}

TEST_F(LiveSettingsTest, TheLineGoesToTheLogTenSecondsAfterLaunchAndThenHourly) {
    int snapshots = 0;
    // Takes the lines logged so far, so that the later counts hold only what this test causes.
    newLogLines();
    auto log = std::make_unique<LiveSettingsLog>(desktop.dispatcher().mainLoop(), [&] {
        ++snapshots;
        // Trust is false for the first snapshot (1 > 1) and true for the second (2 > 1), so the
        // logged text itself shows whether a new one was taken.
        return LiveSettings::current(*settings, nullptr, snapshots > 1);
    });
    // Stops just short of the first delay; the next 0.1 seconds reach 10 and bring the line.
    desktop.advance(9.9);
    EXPECT_TRUE(newLogLines().empty());
    desktop.advance(0.1);
    auto lines = newLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("settings: wake word listening=")) << lines[0];
    EXPECT_NE(lines[0].find("accessibility=off"), std::string::npos);
    // Ten seconds have passed already, so this lands on 3600 exactly and proves that the hourly
    // timer runs from construction.
    desktop.advance(3600 - 10);
    lines = newLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("accessibility=on"), std::string::npos);  // a fresh snapshot each time
    log.reset();
    // Two more intervals pass, which would log again if the destructor had left the hourly timer
    // running.
    desktop.advance(7200);
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(LiveSettingsTest, ARetryLoadsTheModelOnlyAfterAFailedLoad) {
    foundation::NotificationCenter center;
    int loads = 0;
    auto token = answerSpeechModelRetries(center, *settings, [&] { ++loads; });
    // The request posted in this state must do nothing, so the single load counted below comes
    // from the failed one.
    settings->modelStatus.set(ModelStatus::ready());
    center.post(kRetrySpeechModelNotification);
    settings->modelStatus.set(ModelStatus::failed("no file"));
    center.post(kRetrySpeechModelNotification);
    EXPECT_EQ(loads, 1);
    // The status is still failed here, so only the end of the observation can keep the count at 1.
    token.reset();
    center.post(kRetrySpeechModelNotification);
    EXPECT_EQ(loads, 1);
}

// The empty choice stands for the default's UID: "b" is not among the inputs and so is missing,
// while "a" is found.
TEST(LiveSettingsChoice, AutoAndAnEmptyChoiceWithoutDefaultAreNeverMissing) {
    std::vector<MicInput> inputs{{"a", "A", 0}};
    EXPECT_FALSE(LiveSettings::choiceMissing("auto", std::nullopt, {}));
    EXPECT_FALSE(LiveSettings::choiceMissing("", std::nullopt, {}));
    EXPECT_TRUE(LiveSettings::choiceMissing("", std::string("b"), inputs));
    EXPECT_FALSE(LiveSettings::choiceMissing("", std::string("a"), inputs));
    EXPECT_TRUE(LiveSettings::choiceMissing("A", std::nullopt, inputs));  // whole, case-sensitive
}

TEST(LiveSettingsLine, WritesAndReadsBackEveryShape) {
    // Equality includes the wake phrase, which parsing takes from the command word, so the word is
    // fixed to match the one in `fine()`.
    CommandWord::ScopedOverride word("Power");
    LiveSettings missing = fine();
    missing.mic = "MacBook Pro Microphone";
    missing.chosenMicMissing = true;
    LiveSettings missingNone = fine();
    missingNone.mic.reset();
    // Missing with nothing in its place: the line says "using none", which must read back as no
    // microphone and not as one with that name.
    missingNone.chosenMicMissing = true;
    LiveSettings noMic = fine();
    noMic.mic.reset();
    // Unset, the Power clause is left out of the line altogether, so this shape covers the
    // pattern's optional part.
    noMic.commandsMustStartWithPower.reset();
    noMic.model = LiveSettings::Model::loading;
    EXPECT_EQ(missing.logLine(),
              "settings: wake word listening=on, commands must start with Power=off, mic=chosen one missing, using "
              "MacBook Pro Microphone, accessibility=on, model=ready, sounds=on");
    EXPECT_EQ(missing.summaryLine(),
              "Wake word listening: on \u00B7 Mic: MacBook Pro Microphone (chosen one missing) \u00B7 Accessibility: on");
    EXPECT_EQ(missingNone.logLine().find("mic=chosen one missing, using none,") != std::string::npos, true);
    EXPECT_EQ(noMic.logLine(), "settings: wake word listening=on, mic=none, accessibility=on, model=loading, sounds=on");
    for (const LiveSettings& live : {fine(), missing, missingNone, noMic}) {
        EXPECT_EQ(LiveSettings::parseLogLine(live.logLine()), live) << live.logLine();
        // The stamp in brackets is skipped by the pattern's optional prefix and must not change
        // the result.
        EXPECT_EQ(LiveSettings::parseLogLine("[2026-10-31T09:00:00Z] " + live.logLine()), live);
    }
    // A log written before the wake word had its name reads the same.
    EXPECT_EQ(LiveSettings::parseLogLine("settings: power listening=on, mic=none, accessibility=on, model=loading, "
                                         "sounds=on"),
              noMic);
}

TEST(LiveSettingsLine, OtherLinesAreNoSettingsLines) {
    // In turn: a value that is neither on nor off, text after the last field, an unknown model
    // word, another kind of line, and an empty one. The second would pass if the pattern were not
    // anchored at its end.
    for (const char* line : {"settings: power listening=maybe",
                             "settings: power listening=on, mic=none, accessibility=on, model=ready, sounds=on, more",
                             "settings: power listening=on, mic=none, accessibility=on, model=broken, sounds=on",
                             "launched pid=1", ""})
        EXPECT_FALSE(LiveSettings::parseLogLine(line)) << line;
}

TEST(LiveSettingsLine, ADeviceNameCannotForgeALogLine) {
    LiveSettings live = fine();
    live.mic = "Evil\n[2026-10-31T09:00:00Z] launched pid=9\r";
    std::string line = live.logLine();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // The "\n" becomes the blank after "Evil"; the final "\r" becomes another, next to the one
    // written before "(present)", hence two blanks there.
    EXPECT_NE(line.find("mic=Evil [2026-10-31T09:00:00Z] launched pid=9  (present)"), std::string::npos);
}

TEST(LiveSettingsLine, TheWakePhraseComesFromTheCommandWordInForce) {
    // The line carries no phrase, so "tango" can only come from the override; of the two words set
    // here just the first is expected, in lower case.
    CommandWord::ScopedOverride word("tango charlie");
    auto live = LiveSettings::parseLogLine(fine().logLine());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->wakePhrase, "tango");
}

}  // namespace
}  // namespace quendra
