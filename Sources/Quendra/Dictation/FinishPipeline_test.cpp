// The finish of one recording on the in-memory desktop: a scripted recognizer, the rule-based
// cleanup, "Notes" in front with a focused field; the pipeline's later pieces are recording hooks.
#include "Sources/Quendra/Dictation/FinishPipeline.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::SizeIs;
using State = DictationState;

constexpr int32_t kNotesPid = 720;

class FinishPipelineTest : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        notes = frontApp(kNotesPid, "org.gnome.Notes", "Notes");
        start();
        records = center.addObserver("", [this](const foundation::Notification& note) { posted.push_back(note); });
    }

    std::string modelInUse = "v3";  // what the pipeline reads as the model of each recognition
    FinishPipeline& pipeline() {
        if (!made)
            made = std::make_unique<FinishPipeline>(
                *session,
                FinishPipeline::Services{
                    clipboardIsOwnOnly ? static_cast<appkit::Pasteboard&>(ownClipboard) : desktop.pasteboards().general(),
                    center,
                    [this](const std::vector<float>& samples) {
                        transcribedSizes.push_back(samples.size());
                        if (failTranscription) throw std::runtime_error("the model is gone");
                        auto text = heardTexts.empty() ? heard : heardTexts.at(transcribedSizes.size() - 1);
                        return FinishPipeline::Recognition{text, HeardScores{0.9, {}, -20, false}};
                    },
                    [this] { return modelInUse; }, [] { return uint64_t(150) << 20; },
                    [this](HistoryItem item) { history.push_back(std::move(item)); }, handler,
                    [this](const std::string& kind, const std::string& phrase, const std::string& text) {
                        hits.push_back(kind + "|" + phrase + "|" + text);
                    },
                    [this](const std::vector<std::string>& phrases, const std::string& text) {
                        misses.push_back(::testing::PrintToString(phrases) + "|" + text);
                    },
                    spotIntent, readAddress,
                    [this](const std::string& text, const std::string& app, std::optional<int32_t> pid) {
                        watched.push_back(text + "|" + app + "|" + std::to_string(pid.value_or(0)));
                    },
                    recordSpeed,
                    [this](const std::optional<std::string>& selection) {
                        reads.push_back(selection.value_or("-"));
                    },
                    {},
                    [this](const std::vector<float>& samples, const ModelCompare::Result& typed, const std::string& app) {
                        compared.push_back(std::to_string(samples.size()) + "|" + typed.model + "|" + typed.text + "|" +
                                           app);
                    },
                    [this](const foundation::UUID& id, const std::string& reason) {
                        notPasted.push_back(id);
                        notPastedReasons.push_back(reason);
                    },
                    [this](HistoryItem item) {
                        for (auto& kept : history)
                            if (kept.id == item.id) kept = item;
                    }});
        return *made;
    }

    FinishRequest request(double seconds = 2) {
        FinishRequest made;
        made.how = "hotkey";
        made.samples.assign(size_t(seconds * 16000), 0.1f);
        made.appName = "Notes";
        made.bundleID = "org.gnome.Notes";
        made.cleanup = CleanupLevel::light;
        made.wakePhrase = settings->wakePhrase;
        made.readPhrase = settings->readPhrase;
        made.activeFinishPhrase = "power done";  // the command word of the fixture
        made.activeSendPhrase = "power send";
        made.enabledCommands = settings->enabledCommands();
        made.commandPhrases = settings->commandPhrases();
        made.micSeconds = 0.05;
        made.soundSeconds = 0.31;
        return made;
    }
    void finish(FinishRequest made) {
        session->core().state = State::processing();
        bar.visible = true;
        pipeline().finishDictation(std::move(made));
        advance(2);
    }
    std::string field() { return desktop.field(notes.field).value; }
    // The user info of the last notification of that name.
    const foundation::Notification* last(const std::string& name) const {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    std::string outcome() const {
        auto* record = last(dictationHeardNotification);
        return record ? *record->value<std::string>("outcome") : "-";
    }
    size_t count(const std::string& name) const {
        return size_t(std::count_if(posted.begin(), posted.end(), [&](auto& note) { return note.name == name; }));
    }

    desktop::MemoryDesktop::LaunchedApp notes;
    foundation::NotificationCenter center;
    foundation::ObserverToken records;
    std::vector<foundation::Notification> posted;
    std::vector<std::string> heardTexts;  // one per recognition, when set
    std::vector<size_t> transcribedSizes;
    std::vector<HistoryItem> history;
    std::vector<foundation::UUID> notPasted;  // the history items marked so
    std::vector<std::string> notPastedReasons;
    std::vector<std::string> hits, misses, watched;
    FinishPipeline::CommandHandler handler;
    decltype(FinishPipeline::Services::spotIntent) spotIntent;
    decltype(FinishPipeline::Services::readAddress) readAddress;
    decltype(FinishPipeline::Services::recordSpeed) recordSpeed;
    std::vector<std::string> reads, compared;
    // The pipeline's clipboard is this process's own, as on GNOME (set before the pipeline is made).
    bool clipboardIsOwnOnly = false;
    appkit::MemoryPasteboard ownClipboard{false};
    std::unique_ptr<FinishPipeline> made;
};

// A dictation is pasted into the field; the clipboard comes back; the log has its timing line
// with the microphone levels and no dictated text; the history, the two notifications, Paste
// Last Dictation and the learner get it; the first one is announced once.
TEST_F(FinishPipelineTest, ADictationIsPastedLoggedStoredAndRecorded) {
    desktop.pasteboards().general().setString("kept on the clipboard");
    heard = "Hello world.";
    newLogLines();
    finish(request());
    EXPECT_EQ(field(), "Hello world.");
    EXPECT_EQ(desktop.pasteboards().general().string(), "kept on the clipboard");
    auto log = newLogLines();
    EXPECT_THAT(log, Contains(MatchesRegex("mic=0\\.05s live=0\\.31s audio=2\\.0s asr=0ms cleanup=0ms via=rules "
                                           "level=light app=Notes words=2 mem=150MB")));
    EXPECT_THAT(log, Contains(MatchesRegex("  mic-levels: .+")));
    EXPECT_THAT(log, Not(Contains(MatchesRegex("  raw: .*"))));
    EXPECT_THAT(log, Contains("first successful dictation"));
    EXPECT_TRUE(settings->firstDictationDone);
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_EQ(history[0].raw, "Hello world.");
    EXPECT_EQ(history[0].text, "Hello world.");
    EXPECT_EQ(history[0].app, "Notes");
    EXPECT_EQ(history[0].timing, (HistoryItem::Timing{2.0, 0, 0, "rules"}));
    EXPECT_EQ(history[0].scores->overall, 0.9);
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(session->core().lastText, "Hello world.");
    EXPECT_THAT(watched, ElementsAre("Hello world.|Notes|720"));

    auto* delivered = last(dictationDeliveredNotification);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->userInfo.size(), 3u);
    EXPECT_FALSE(*delivered->value<bool>("sent"));
    auto* record = last(dictationHeardNotification);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->userInfo.size(), 7u);
    EXPECT_EQ(*record->value<std::string>("heard"), "Hello world.");
    EXPECT_EQ(*record->value<std::string>("end"), "none");
    EXPECT_EQ(*record->value<std::optional<std::string>>("endPhrase"), std::nullopt);
    EXPECT_EQ(*record->value<std::string>("outcome"), "pasted");
    EXPECT_EQ(*record->value<std::string>("detail"), "");
    EXPECT_THAT(bar.calls, Contains("finish pasted"));

    heard = "Second one.";
    finish(request());
    EXPECT_EQ(field(), "Hello world. Second one.");  // the next paste continues the first
    EXPECT_THAT(newLogLines(), Not(Contains("first successful dictation")));
    EXPECT_THAT(hits, IsEmpty());
    EXPECT_THAT(misses, IsEmpty());  // a key dictation without a phrase counts nothing
}

// The send phrase said alone presses Return only in the app that just got the unsent dictation.
TEST_F(FinishPipelineTest, TheSendPhraseAloneSendsTheLastDictationOnlyInItsApp) {
    heard = "Hello world.";
    finish(request());
    heard = "Power send.";
    finish(request());
    EXPECT_EQ(desktop.model().app(kNotesPid)->returnsPressed, 1);
    EXPECT_EQ(outcome(), "sent-only");
    EXPECT_TRUE(*last(dictationDeliveredNotification)->value<bool>("sent"));
    EXPECT_EQ(count(dictationDeliveredNotification), 2u);
    EXPECT_THAT(history, SizeIs(1));  // nothing stored
    EXPECT_THAT(hits, ElementsAre("end|power send|"));

    heard = "Hello again.";
    finish(request());
    desktop.launchApp(721, "org.gnome.Terminal", "Terminal", desktop::TextField{});
    desktop.workspace().activate(721);
    advance(0);
    newLogLines();
    heard = "Power send.";
    finish(request());
    EXPECT_EQ(desktop.model().app(721)->returnsPressed, 0);
    EXPECT_EQ(desktop.model().app(kNotesPid)->returnsPressed, 1);
    EXPECT_EQ(outcome(), "nothing-heard");
    EXPECT_THAT(lines("send phrase"),
                ElementsAre("send phrase: nothing sent: another app is in front, not the one the last dictation went "
                            "into"));
    EXPECT_EQ(count(dictationDeliveredNotification), 3u);
}

// A browser whose focus is no text box keeps the text on the clipboard: "copied", the bar's note,
// still Paste Last Dictation and the history, no dictation notice.
TEST_F(FinishPipelineTest, ATextLeftOnTheClipboardIsCopied) {
    settings->showOverlay.set(true);
    desktop::TextField link;
    link.role = "AXLink";
    link.editable = false;
    desktop.launchApp(723, "firefox-esr", "Firefox", link);
    desktop.model().app(723)->switches["AXManualAccessibility"] = true;
    desktop.workspace().activate(723);
    advance(0);
    heard = "See you at noon.";
    finish(request());
    EXPECT_EQ(outcome(), "copied");
    EXPECT_EQ(desktop.pasteboards().general().string(), "See you at noon.");
    EXPECT_THAT(bar.calls, Contains("finish copied Ctrl+V"));
    EXPECT_THAT(bar.calls, Contains("flash No text box in focus: text is on the clipboard (Ctrl+V) for 4.0"));
    EXPECT_EQ(session->core().lastText, "See you at noon.");
    EXPECT_THAT(history, SizeIs(1));
    EXPECT_EQ(count(dictationDeliveredNotification), 0u);
}

// A paste that no app reads (the field in front takes no text): the text stays on the clipboard,
// the bar says so and the history item is marked not pasted; the next dictation starts afresh.
TEST_F(FinishPipelineTest, APasteNoAppReadIsReportedAndMarkedNotPasted) {
    settings->showOverlay.set(true);
    desktop.pasteboards().general().setString("copied before");
    desktop.model().field(notes.field)->editable = false;
    heard = "Hello world.";
    newLogLines();
    finish(request());
    EXPECT_EQ(field(), "");
    EXPECT_EQ(desktop.pasteboards().general().string(), "Hello world.");
    EXPECT_THAT(bar.calls, Contains("flash with Copy Couldn't type into Notes; the text is on the clipboard. for 8.0"));
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_THAT(notPasted, ElementsAre(history[0].id));
    EXPECT_THAT(newLogLines(), Contains("paste: Notes did not take the text (not pasted)"));
    // Something else was copied since: Copy puts the dictation there again.
    desktop.pasteboards().general().setString("copied since");
    ASSERT_TRUE(bar.copyPressed);
    bar.copyPressed();
    EXPECT_EQ(desktop.pasteboards().general().string(), "Hello world.");
    EXPECT_THAT(newLogLines(), Contains("paste: copied again (12 chars)"));

    desktop.model().field(notes.field)->editable = true;
    heard = "Again.";
    finish(request());
    EXPECT_EQ(field(), "Again.");  // nothing continues the text that never arrived
    EXPECT_THAT(notPasted, SizeIs(1));
}

TEST(UnreadPasteNotice, SaysWhyWhereKnownAndWhereTheTextIs) {
    struct Row {
        const char* app;
        const char* whyNot;
        bool onClipboard;
        const char* want;
    };
    const Row rows[] = {
        {"Notes", "", true, "Couldn't type into Notes; the text is on the clipboard."},
        {"Notes", "", false, "Couldn't type into Notes; the text is in History."},
        {"gedit", "your keyboard layout has no key for \u201C\u0436\u201D", false,
         "Couldn't type into gedit: your keyboard layout has no key for \u201C\u0436\u201D. The text is in History."},
        {"unknown", "this desktop lets no app type text", false,
         "Couldn't type into the app in front: this desktop lets no app type text. The text is in History."},
    };
    for (const Row& row : rows) EXPECT_EQ(unreadPasteNotice(row.app, row.whyNot, row.onClipboard), row.want) << row.app;
}

// Typing the desktop refused (its dialog declined) or the layout could not do: the bar and the
// history say why, and the text waits on the clipboard; the bar's Copy button only where that
// clipboard reaches other apps (on GNOME it is this process's own: the text is in History).
TEST_F(FinishPipelineTest, ATypingRefusedSaysWhyOnTheBarAndInTheHistory) {
    settings->showOverlay.set(true);
    using Case = appkit::TypingOutcome::Case;
    desktop.keyboard().setTypesText(true, appkit::TypingOutcome{Case::notAllowed, {}, "cancelled"});
    heard = "Hello world.";
    const std::string why = "typing was not allowed in the desktop's dialog; the next dictation asks again";
    for (bool ownOnly : {false, true}) {
        clipboardIsOwnOnly = ownOnly;
        made.reset();
        history.clear();
        notPasted.clear();
        notPastedReasons.clear();
        bar.copyPressed = nullptr;
        newLogLines();
        finish(request());
        EXPECT_EQ(field(), "");
        EXPECT_EQ(desktop.pasteboards().general().string(), "Hello world.");
        EXPECT_THAT(bar.calls, Contains(ownOnly ? "flash failed Couldn't type into Notes: " + why +
                                                      ". The text is in History. for 5.0"
                                                : "flash with Copy Couldn't type into Notes: " + why +
                                                      ". The text is on the clipboard. for 8.0"));
        EXPECT_EQ(bool(bar.copyPressed), !ownOnly);
        ASSERT_THAT(history, SizeIs(1));
        EXPECT_THAT(notPasted, ElementsAre(history[0].id));
        EXPECT_THAT(notPastedReasons, ElementsAre(why));
        EXPECT_THAT(newLogLines(), Contains("paste: Notes did not take the text (not pasted: " + why + ")"));
    }
}

// Without accessibility the paste needs only the key backend, and a text that follows the last
// one into the same app gets a space.
TEST_F(FinishPipelineTest, WithoutAccessibilityTheKeysStillPasteAndSpaceTheNextDictation) {
    desktop.accessibility().setTrusted(false);
    for (const auto& [said, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Hello world.", "Hello world."},
             {"Again world.", "Hello world. Again world."},
             {"and more.", "Hello world. Again world. And more."}}) {
        heard = said;
        finish(request());
        EXPECT_EQ(field(), expected);
    }
    EXPECT_EQ(outcome(), "pasted");
    EXPECT_EQ(delivery.statusNote, std::nullopt);
    desktop.keyboard().setCanPostEvents(false);
    heard = "Not typed.";
    finish(request());
    EXPECT_EQ(outcome(), "copied");
    EXPECT_EQ(desktop.pasteboards().general().string(), "Not typed.");
    EXPECT_EQ(delivery.statusNote, "This desktop doesn't let Quendra type — text copied to clipboard");
    // The bar names the key that pastes the clipboard where the text was for: a terminal's.
    for (const auto& [app, keys] : std::vector<std::pair<std::string, std::string>>{
             {"org.kde.konsole", "finish copied Ctrl+Shift+V"}, {"org.gnome.Notes", "finish copied Ctrl+V"}}) {
        FinishRequest into = request();
        into.bundleID = app;
        bar.calls.clear();
        finish(into);
        EXPECT_THAT(bar.calls, Contains(keys)) << app;
    }
}

// A recognizer that throws: the failure on the bar (by whether the model is ready), no timing
// line, no history, outcome "failed"; Shift held does not turn it into a Return.
TEST_F(FinishPipelineTest, AFailedRecognitionShowsTheFailureAndSendsNothing) {
    failTranscription = true;
    for (bool ready : {true, false}) {
        modelIsReady = ready;
        bar.visible = true;
        auto held = request();
        held.shiftHeld = true;
        newLogLines();
        finish(held);
        auto log = newLogLines();
        EXPECT_THAT(log, Contains("transcription failed: the model is gone"));
        EXPECT_THAT(log, Not(Contains(MatchesRegex("mic=.*"))));
        EXPECT_EQ(bar.calls.back(),
                  ready ? "finish failed Couldn't transcribe that" : "finish failed Speech model not downloaded");
        EXPECT_EQ(outcome(), "failed");
        EXPECT_EQ(*last(dictationHeardNotification)->value<std::string>("heard"), "");
        EXPECT_EQ(session->core().state, State::idle());
    }
    EXPECT_EQ(desktop.model().app(kNotesPid)->returnsPressed, 0);
    EXPECT_THAT(history, IsEmpty());
    EXPECT_EQ(count(dictationDeliveredNotification), 0u);
}

// A recognition that does not come back (a recognizer stuck, a model load that hangs) holds the
// dictation only until its deadline: then the bar says it failed and the dictation is idle, so
// the next press or stop link is heard. The text that still comes is typed nowhere and kept in
// History as not typed, with the reason, even while a newer dictation records.
TEST_F(FinishPipelineTest, AFinishThatDoesNotComeBackIsEndedAndItsLateTextKeptInHistory) {
    settings->showOverlay.set(true);
    const std::string queue = "Quendra.dictation.finish";
    desktop.dispatcher().holdQueue(queue);
    heard = "Hello world.";
    const double deadline = finishDeadlineSeconds(2);
    EXPECT_EQ(deadline, 34);
    newLogLines();
    finish(request());
    advance(deadline - 2.5);  // finish() went 2 s on
    EXPECT_EQ(session->core().state, State::processing());
    advance(1);
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_THAT(newLogLines(), Contains("finish: no text after 34s for 2.0s of audio (hotkey): the dictation is ended; "
                                        "a text that still comes goes to History, not typed"));
    EXPECT_EQ(bar.calls.back(), "finish failed Couldn't transcribe that");
    EXPECT_EQ(outcome(), "failed");
    EXPECT_THAT(history, IsEmpty());

    session->core().state = State::recording(false);  // the next dictation has begun
    desktop.dispatcher().releaseQueue(queue);
    advance(1);
    EXPECT_EQ(field(), "");
    EXPECT_EQ(session->core().state, State::recording(false));
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_EQ(history[0].text, "Hello world.");
    EXPECT_EQ(history[0].notPasted, true);
    EXPECT_EQ(history[0].notPastedReason, "it was recognized only after the dictation had ended");
    EXPECT_THAT(newLogLines(), Contains(MatchesRegex("finish: the dictation ended for taking too long came back "
                                                     "[0-9]+s after its start: not typed, kept in History")));

    // A stop asked for while the finish runs ends it at once, however soon: the bar says it was
    // not typed, History holds the dictation at once, and the late text fills in that item.
    session->core().state = State::idle();
    EXPECT_FALSE(pipeline().endOnStop());  // nothing runs
    desktop.dispatcher().holdQueue(queue);
    heard = "Stopped.";
    finish(request());
    advance(0.5);
    EXPECT_EQ(session->core().state, State::processing());
    newLogLines();
    EXPECT_TRUE(pipeline().endOnStop());
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(bar.calls.back(), "finish failed Stopped: not typed, kept in History");
    EXPECT_THAT(newLogLines(), Contains("finish: stopped 2.5s into the finish of 2.0s of audio (hotkey): the dictation "
                                        "is ended, not typed; it is kept in History, where a text that still comes "
                                        "joins it"));
    EXPECT_EQ(outcome(), "failed");
    EXPECT_FALSE(pipeline().endOnStop());  // once
    ASSERT_THAT(history, SizeIs(2));
    EXPECT_EQ(history[1].text, "");
    EXPECT_EQ(history[1].app, "Notes");
    EXPECT_EQ(history[1].notPastedReason, "the dictation was stopped before it was recognized");
    const foundation::UUID stopped = history[1].id;
    desktop.dispatcher().releaseQueue(queue);
    advance(1);
    ASSERT_THAT(history, SizeIs(2));
    EXPECT_EQ(history[1].id, stopped);
    EXPECT_EQ(history[1].text, "Stopped.");
    EXPECT_EQ(history[1].notPasted, true);
    EXPECT_EQ(history[1].notPastedReason, "it was recognized only after the dictation was stopped");
    EXPECT_EQ(field(), "");
    // Counted from the hand-over (2.5 s before the queue went on), though its recognition began
    // only once the queue went on.
    EXPECT_THAT(newLogLines(), Contains("finish: the dictation ended by a stop came back 2s after its start: not "
                                        "typed, its History item filled in"));

    // With History off, the stop still ends it; nothing is kept.
    settings->keepHistory.set(false);
    session->core().state = State::idle();
    desktop.dispatcher().holdQueue(queue);
    finish(request());
    EXPECT_TRUE(pipeline().endOnStop());
    EXPECT_EQ(bar.calls.back(), "finish failed Stopped: not typed");
    desktop.dispatcher().releaseQueue(queue);
    advance(1);
    EXPECT_THAT(history, SizeIs(2));
    settings->keepHistory.set(true);

    // A finish that comes back in time is not touched by its deadline.
    session->core().state = State::idle();
    heard = "On time.";
    finish(request());
    EXPECT_EQ(field(), "On time.");
    advance(deadline);
    EXPECT_THAT(history, SizeIs(3));
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_EQ(bar.calls.back(), "finish pasted");
}

// A live send that the final text does not confirm: the log says so, nothing is sent, and the
// bar flashes why, by how quietly the recording ended.
TEST_F(FinishPipelineTest, AContradictedLiveSendIsNotSent) {
    settings->showOverlay.set(true);
    struct Case {
        float tail;  // the level of the last 2 s
        std::string notice;
    } cases[] = {{0.001f, "Please speak a little louder"}, {0.1f, "Didn't catch \"power send\": not sent"}};
    for (const auto& c : cases) {
        auto ended = request(6);
        std::fill(ended.samples.end() - 32000, ended.samples.end(), c.tail);
        ended.liveEnding = "power send";
        ended.liveBefore = "check the build";
        heard = "Check the build and power through it.";
        bar.visible = true;
        newLogLines();
        finish(ended);
        EXPECT_THAT(lines("end phrase"), ElementsAre("end phrase: live text heard \"power send\" but the final text "
                                                     "says otherwise: not sent"));
        EXPECT_THAT(bar.calls, Contains("flash " + c.notice + " for 3.0"));
        EXPECT_EQ(*last(dictationHeardNotification)->value<std::string>("end"), "contradicted");
    }
    EXPECT_EQ(desktop.model().app(kNotesPid)->returnsPressed, 0);
}

// A wake-started dictation whose text does not open with the wake phrase is recognized again
// without the listener's audio; a spoken cancel at the end discards it.
TEST_F(FinishPipelineTest, WakeAudioIsDroppedWhenTheTextDoesNotOpenWithTheWakePhrase) {
    auto woken = request(3);
    woken.startedByWake = true;
    woken.wakeAudioCount = 8000;
    heardTexts = {"Make it so.", "Make it so."};
    newLogLines();
    finish(woken);
    EXPECT_THAT(transcribedSizes, ElementsAre(48000, 40000));
    EXPECT_THAT(lines("wake:"), ElementsAre("wake: the final text doesn't start with the wake word: transcribed "
                                            "without the listener's audio"));
    EXPECT_EQ(field(), "Make it so.");

    heardTexts.clear();
    transcribedSizes.clear();
    heard = "Delete the draft, power cancel.";
    const size_t before = posted.size();
    finish(request());
    EXPECT_THAT(lines("discarded"), ElementsAre("discarded by \"power cancel\" (final text)"));
    EXPECT_EQ(field(), "Make it so.");
    EXPECT_EQ(posted.size(), before);  // no outcome record
    EXPECT_EQ(session->core().state, State::idle());
}

// The command handler gets the command text; a handled command ends the dictation with its log
// line and record, a switch types the text into the other app.
TEST_F(FinishPipelineTest, SpokenCommandsAreHandedToTheHandler) {
    std::vector<std::string> asked;
    std::optional<CommandResult> answer;
    handler = [&](std::string candidate, std::set<VoiceCommand>, std::map<VoiceCommand, std::string>,
                  std::function<void(CommandResult)> done) {
        asked.push_back(candidate);
        desktop.dispatcher().mainLoop().post([done, result = answer.value_or(CommandResult{})] { done(result); });
    };
    auto spoken = request();
    spoken.enabledCommands = {VoiceCommand::privacy};
    spoken.wakePhrase = "power";
    heard = "Power, privacy please.";
    answer = CommandResult{CommandResult::Handled{{"privacy", true, "privacy: listening off", "Off.", false}}};
    newLogLines();
    finish(spoken);
    EXPECT_THAT(asked, ElementsAre("privacy please."));
    EXPECT_THAT(lines("voice command"),
                ElementsAre("voice command: privacy: listening off (audio=2.0s asr=0ms cmd=0ms)"));
    EXPECT_EQ(outcome(), "command:privacy");
    EXPECT_EQ(*last(dictationHeardNotification)->value<std::string>("detail"), "Off.");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(session->core().state, State::idle());

    desktop.launchApp(722, "org.gnome.Calendar", "Calendar", desktop::TextField{});
    answer = CommandResult{CommandResult::Dictate{"lunch at noon", *desktop.workspace().runningApplication(722)}};
    heard = "Power, switch to calendar lunch at noon.";
    desktop.workspace().activate(722);
    advance(0);
    finish(spoken);
    EXPECT_EQ(outcome(), "command:switch-app");
    EXPECT_EQ(*last(dictationHeardNotification)->value<std::string>("detail"),
              "switched to Calendar and typed your words there.");
    EXPECT_EQ(history.back().app, "Calendar");
    EXPECT_EQ(history.back().text, "Lunch at noon");
}

// The later pieces are called with the dictation's values: the phrase statistics, the intent,
// the browser address (its site note in the timing line).
TEST_F(FinishPipelineTest, TheLaterPiecesAreCalledWithTheDictation) {
    std::vector<std::string> spotted;
    spotIntent = [&](std::string_view text, bool startedByWake, std::string_view wake, const std::set<VoiceCommand>&,
                     const std::map<VoiceCommand, std::string>&) -> std::optional<LiveCommand::Intent> {
        spotted.push_back(std::string(text) + "|" + (startedByWake ? "wake" : "key") + "|" + std::string(wake));
        return std::nullopt;
    };
    std::vector<std::string> addressReads;
    readAddress = [&](int32_t pid, double seconds) {
        addressReads.push_back(std::to_string(pid) + "|" + foundation::fixedDecimal(seconds, 2));
        desktop.dispatcher().manualClock().advance(0.012);  // the read takes 12 ms
        return BrowserURL::Outcome::found("mail.example.com", "window");
    };
    auto handsFree = request();
    handsFree.handsFree = true;
    heard = "See you soon.";
    finish(handsFree);
    EXPECT_THAT(misses, ElementsAre("{ \"power done\", \"power send\" }|See you soon."));
    EXPECT_THAT(spotted, ElementsAre("See you soon.|key|" + settings->wakePhrase.get()));
    EXPECT_THAT(addressReads, IsEmpty());  // not a browser

    SiteProfile mail;
    mail.domain = "example.com";
    mail.lowercase = true;
    auto browser = request();
    browser.appName = "Firefox";
    browser.bundleID = "firefox-esr";
    browser.pid = 733;
    heard = "Thanks a lot.";
    finish(browser);
    EXPECT_THAT(addressReads, IsEmpty());  // no website profiles
    browser.siteProfiles = {mail};
    newLogLines();
    finish(browser);
    EXPECT_THAT(addressReads, ElementsAre("733|0.05"));
    EXPECT_THAT(newLogLines(), Contains(MatchesRegex(".* app=Firefox words=3 mem=150MB profile=lowercase "
                                                     "site=example\\.com \\(window\\) url=12ms wait=12ms")));
    EXPECT_EQ(history.back().text, "thanks a lot.");

    readAddress = [](int32_t, double) { return BrowserURL::Outcome::unread("timeout"); };
    made.reset();
    newLogLines();
    finish(browser);
    EXPECT_THAT(newLogLines(), Contains(MatchesRegex(".* site=unread \\(timeout\\) url=0ms wait=0ms")));
    EXPECT_EQ(history.back().text, "Thanks a lot.");  // the browser's own profile
}

// "Delete that" said on its own undoes the last dictation; a live check that ended on the read
// phrase reads whatever the final text says; a stray wake word before a key start is taken off.
TEST_F(FinishPipelineTest, EndActionsReadPhraseAndStrayWakeWord) {
    heard = "Hello world.";
    finish(request());
    heard = "Power delete that.";
    newLogLines();
    finish(request());
    EXPECT_THAT(lines("power delete that"), ElementsAre("power delete that: pressed Ctrl+Z in Notes"));
    advance(1);
    EXPECT_EQ(field(), "");
    EXPECT_EQ(outcome(), "pasted");  // no record of its own

    auto read = request();
    read.how = "read-phrase";
    read.readPhraseActive = true;
    read.selection = "the selected paragraph";
    read.logDictatedText = true;
    heard = "Bread it out.";
    finish(read);
    EXPECT_THAT(lines("decide once"),
                ElementsAre("decide once: a live check ended this on the read phrase: reads; the final text isn't pasted"));
    EXPECT_EQ(outcome(), "read-aloud");
    EXPECT_THAT(reads, ElementsAre("the selected paragraph"));

    for (double silence : {2.0, 4.0}) {
        auto stray = request();
        stray.wakePhrase = "power";
        stray.silenceBefore = silence;
        heard = "Power. Check the build.";
        finish(stray);
        EXPECT_EQ(history.back().text, silence < 3 ? "Check the build." : "Power. Check the build.") << silence;
    }
    EXPECT_THAT(lines("stray wake word"),
                ElementsAre("stray wake word: a key start 2.0s after the listener heard speech began with the wake "
                            "word on its own: taken off"));
}

// An edit instruction on a selection that the model cannot apply (there is none here) says so;
// its timing line counts the selected characters and says why, and History keeps it with why.
TEST_F(FinishPipelineTest, AnEditThatCannotBeAppliedSaysSo) {
    auto edit = request();
    edit.selection = "Long text here.";
    heard = "Make it formal";
    newLogLines();
    finish(edit);
    auto logged = newLogLines();
    EXPECT_THAT(logged, Contains("  selection: 15 chars"));
    EXPECT_THAT(logged, Contains(HasSubstr("via=command (ai no language model) ")));
    ASSERT_THAT(history, SizeIs(1));
    EXPECT_EQ(history[0].raw, "Make it formal");
    EXPECT_EQ(history[0].text, "");
    EXPECT_TRUE(history[0].command);
    EXPECT_EQ(history[0].notPastedReason, "no rewrite (no language model)");
    EXPECT_EQ(bar.calls.back(), "finish failed Couldn't rewrite that");
    EXPECT_EQ(outcome(), "failed");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(count(dictationDeliveredNotification), 0u);
}

// Speed is recorded for a pasted dictation with the timing, its label on the bar when asked
// for; the comparison runs with the samples and the dictation's result while history is kept.
TEST_F(FinishPipelineTest, SpeedAndTheModelComparisonGetTheDictation) {
    std::vector<std::string> speeds;
    recordSpeed = [&](const std::string& text, const SpeedStore::Timing& timing, std::optional<double> speaking) {
        speeds.push_back(text + "|" + std::to_string(timing.recordingLength).substr(0, 3) + "|" +
                         std::to_string(speaking.value_or(-1)).substr(0, 3));
    };
    settings->trackSpeed.set(true);
    settings->showSpeedOnBar.set(true);
    settings->showOverlay.set(true);
    settings->keepHistory.set(true);
    auto spoken = request(6);
    spoken.speakingSeconds = 4;
    heard = "Hello world.";
    finish(spoken);
    EXPECT_THAT(speeds, ElementsAre("Hello world.|6.0|4.0"));
    EXPECT_THAT(bar.calls, Contains("finish pasted speed 30 wpm"));  // 2 words over the 4 s spoken
    EXPECT_THAT(compared, ElementsAre("96000|v3|Hello world.|Notes"));
    modelInUse = "ultra";  // the newer model switched in between two dictations
    finish(spoken);
    EXPECT_THAT(compared, ElementsAre("96000|v3|Hello world.|Notes", "96000|ultra|Hello world.|Notes"));

    settings->keepHistory.set(false);
    failTranscription = true;
    finish(spoken);
    failTranscription = false;
    finish(spoken);
    EXPECT_THAT(compared, SizeIs(2));  // neither a failure nor without history
}

// A kept cancelled recording is finished for its app: the end phrase goes first, the read phrase
// gives no text, a snippet trigger gives the snippet; its transcript is empty when recognition
// fails.
TEST_F(FinishPipelineTest, AKeptRecordingIsFinishedForItsApp) {
    settings->snippets.set({Snippet{foundation::UUID(), "my address", "1 Main Street"}});
    struct Case {
        std::string kept, finished;
    } cases[] = {{"call anna tomorrow " + settings->activeFinishPhrase(), "Call anna tomorrow"},
                 {"power read", ""},
                 {"my address", "1 Main Street"}};
    for (const auto& c : cases) {
        std::optional<std::string> got;
        pipeline().finishKept(c.kept, {"Notes", "org.gnome.Notes", false}, [&](std::string text) { got = text; });
        advance(0.1);
        EXPECT_EQ(got, c.finished) << c.kept;
    }
    failTranscription = true;
    std::optional<std::string> transcript;
    pipeline().transcribeKept(std::vector<float>(16000, 0.1f), {"Notes", std::nullopt, false},
                              [&](std::string text) { transcript = text; });
    advance(0.1);
    EXPECT_EQ(transcript, "");
}

// Paste Last Dictation waits for a dictation to end, is spaced from the field's text as a
// dictation is, pastes without accessibility too, and copies instead where no key can be posted.
TEST_F(FinishPipelineTest, PasteLastDictation) {
    session->core().state = State::recording(false);
    newLogLines();
    pipeline().pasteLastDictation("Earlier text.");
    EXPECT_THAT(newLogLines(), ElementsAre("paste last dictation: not while dictating"));

    session->core().state = State::idle();
    pipeline().pasteLastDictation("Earlier text.");
    EXPECT_THAT(newLogLines(), ElementsAre("paste last dictation: 13 chars into Notes"));
    advance(1);
    EXPECT_EQ(field(), "Earlier text.");

    desktop.field(notes.field).value = "I like orange.";
    desktop.field(notes.field).selectionStart = field().size();
    pipeline().pasteLastDictation("I will call.");
    EXPECT_THAT(newLogLines(), ElementsAre("paste last dictation: 12 chars into Notes"));
    advance(1);
    EXPECT_EQ(field(), "I like orange. I will call.");
    desktop.field(notes.field).value = "Earlier text.";

    desktop.accessibility().setTrusted(false);
    pipeline().pasteLastDictation(" Again.");
    EXPECT_THAT(newLogLines(), ElementsAre("paste last dictation: 7 chars into Notes"));
    advance(1);
    EXPECT_EQ(field(), "Earlier text. Again.");

    desktop.keyboard().setCanPostEvents(false);
    pipeline().pasteLastDictation("Earlier text.");
    EXPECT_THAT(newLogLines(), ElementsAre("paste last dictation: this desktop lets no keys be posted, copied instead"));
    EXPECT_EQ(desktop.pasteboards().general().string(), "Earlier text.");
    EXPECT_EQ(delivery.statusNote, "This desktop doesn't let Quendra type — text copied to clipboard");
}

}  // namespace
}  // namespace quendra::testing
