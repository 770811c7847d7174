/*
 * Checks the delegate's spoken privacy switch, its language test for live preview lines and its
 * reasons for refusing to delete a dictation. The fixture supplies settings, a store behind them
 * and a log file, so a test reads the outcome from those as well as from the answer. Work posted
 * to the main loop waits until a test calls runPending, which lets the first test tell a posted
 * answer from an immediate one. The undo reasons are asked of the class itself, with no delegate
 * made.
 */
#include "Sources/Quendra/Shell/AppDelegate.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Done = std::optional<AppDelegate::CommandDone>;

class AppDelegateTest : public testing::SettingsFixture {
protected:
    // Declared before the loop, which is built on it: members are made in declaration order.
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    foundation::FixedLanguagePreferences english{{"en-AU"}};
};

TEST_F(AppDelegateTest, OnlyThePrivacyCommandTurnsListeningOff) {
    const AppDelegate::CommandDone report{"privacy", true, "privacy: listening off",
                                          "listening is off. Turn it back on from the menu or Ctrl+Alt+W.", false};
    const std::set<VoiceCommand> privacyOn{VoiceCommand::privacy};
    struct Row {
        const char* candidate;
        std::set<VoiceCommand> enabled;
        bool listeningBefore;
        Done done;
        const char* logLine;  // empty: nothing logged
    };
    // The second row covers a repeat: listening that is already off still gives the full report,
    // and the log line alone tells the difference.
    const Row rows[] = {
        {"privacy on", privacyOn, true, report, "privacy: wake phrase listening off (voice command)\n"},
        {"Stop listening.", privacyOn, false, report,
         "privacy: wake phrase listening off (voice command); it was already off\n"},
        {"open the mail app", privacyOn, true, std::nullopt, ""},
        {"privacy on", {VoiceCommand::switchApp}, true, std::nullopt, ""},  // privacy command switched off
    };
    for (const auto& row : rows) {
        auto& settings = make();
        // The log is appended to, so without this a row that logs nothing would find the entry of
        // the row before.
        std::filesystem::remove(appLogFile());
        settings.listenTest = row.listeningBefore;
        AppDelegate delegate(settings, loop, english);
        // The outer optional tells whether the callback came at all; the inner one is what it
        // carried, empty for words that are not an enabled privacy command.
        std::optional<Done> answer;
        delegate.handlePrivacyCommand(row.candidate, row.enabled, {{VoiceCommand::privacy, "privacy on"}},
                                      [&](Done done) { answer = std::move(done); });
        EXPECT_FALSE(answer) << "answered before the main loop ran: " << row.candidate;
        loop.runPending();
        ASSERT_TRUE(answer) << row.candidate;
        EXPECT_EQ(*answer, row.done) << row.candidate;
        // A report means listening ends up off whatever it was before; a declined row keeps its
        // starting value.
        bool listeningAfter = row.done ? false : row.listeningBefore;
        EXPECT_EQ(settings.listenTest.get(), listeningAfter) << row.candidate;
        EXPECT_EQ(store.boolValue("listenTest"), std::optional<bool>(listeningAfter)) << row.candidate;
        std::string log = logText();
        // The timestamp in front varies, so the comparison starts at its closing bracket.
        if (*row.logLine) EXPECT_TRUE(log.ends_with(std::string("] ") + row.logLine)) << log;
        else EXPECT_EQ(log, "") << row.candidate;
    }
}

TEST_F(AppDelegateTest, PrivacySwitchLogsItsSource) {
    auto& settings = make();
    settings.listenTest = true;
    AppDelegate(settings, loop, english).privacyListeningOff("link");
    EXPECT_FALSE(settings.listenTest.get());
    EXPECT_TRUE(logText().ends_with("] privacy: wake phrase listening off (link)\n")) << logText();
}

TEST_F(AppDelegateTest, LiveLineInAnotherLanguageKeepsTheShownLine) {
    AppDelegate delegate(make(), loop, english);
    EXPECT_TRUE(delegate.liveLineFits("so I was thinking we could move the meeting to Friday"));
    EXPECT_EQ(logText(), "");
    EXPECT_FALSE(delegate.liveLineFits("nie wiem co to jest"));
    EXPECT_TRUE(logText().ends_with("] live preview: kept the line shown, skipped a redo in pl\n")) << logText();
}

TEST(AppDelegateUndoReason, SaysWhyDeleteThatCannotAct) {
    struct Row { IdleSend::Outcome outcome; std::optional<std::string> reason; };
    const Row rows[] = {
        {IdleSend::Send{}, std::nullopt},
        {IdleSend::NoDictation{}, "no dictation to delete yet"},
        {IdleSend::OtherApp{}, "another app is in front, not the one the last dictation went into"},
        {IdleSend::AlreadySent{}, "the last dictation was already sent"},
        {IdleSend::TooOld{130}, "the last dictation ended 130 s ago (more than 2 minutes)"},
        {IdleSend::TooOld{7200}, "the last dictation ended 7200 s ago (more than 2 minutes)"},
    };
    // Ages are given in plain seconds however large: 7200 is not turned into hours.
    for (const auto& row : rows) EXPECT_EQ(AppDelegate::undoReason(row.outcome), row.reason);
}

}  // namespace
}  // namespace quendra
