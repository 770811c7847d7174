// Reading aloud through the dictation session on the in-memory desktop: the text a read finds,
// nothing to read, the read that waits for the reading voice with its progress on the bar, the
// reader's notes and ends, the headset kept in call mode, the wake listener's read phrase (with
// the natural voice warmed for it), its stop phrase while a text is read, and the answer to a read
// phrase while reading aloud is off.
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Dictation/ReadingVoiceWait.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VoiceState = ReadingVoice::State;

// The reading voice's download, moved on by the test.
struct ScriptedReadingVoice final : ReadingVoiceWait {
    VoiceState now = VoiceState::notInstalled();
    std::vector<std::function<void(bool)>> waiters;
    std::map<foundation::UUID, std::function<void(double)>> watchers;
    std::vector<std::string> downloads;

    void refreshInstalled() override {}
    VoiceState state() const override { return now; }
    void addWaiter(std::function<void(bool)> waiter) override { waiters.push_back(std::move(waiter)); }
    void addProgressWatcher(const foundation::UUID& key, std::function<void(double)> watcher) override {
        watchers[key] = std::move(watcher);
    }
    void requestDownload(const std::string& reason) override {
        downloads.push_back(reason);
        now = VoiceState::downloading(0);
    }
    void progress(double x) {
        now = VoiceState::downloading(x);
        for (auto& [key, watcher] : watchers) watcher(x);
    }
    void done(bool ready) {
        now = ready ? VoiceState::installed() : VoiceState::failed();
        auto taken = std::exchange(waiters, {});
        watchers.clear();
        for (auto& waiter : taken) waiter(ready);
    }
};

// A text area holding "Hello there", all of it selected.
desktop::TextField selectedHelloThere() {
    desktop::TextField field;
    field.role = "AXTextArea";
    field.value = "Hello there";
    field.selectionLength = field.value.size();
    return field;
}

class DictationReadTest : public DictationFixture {
protected:
    DictationSession& startReading() {
        make(ground());
        session->reading().hooks.readingVoice = &voice;
        session->live().hooks.prewarmVoice = [this](const std::string& reason) { prewarms.push_back(reason); };
        session->wake().hooks.prewarmVoice = session->live().hooks.prewarmVoice;
        session->reading().hooks.prewarmVoice = session->live().hooks.prewarmVoice;
        session->core().setModelReady(true);
        newLogLines();
        bar.calls.clear();
        return *session;
    }
    std::optional<std::string> note() const { return delivery.statusNote; }
    ScriptedReadingVoice voice;
    std::vector<std::string> prewarms;
};

// A known text is read at once with "Reading." before it; the menu's note names the dictation
// key; the menu item stops it; the note goes once the reader's last end has come.
TEST_F(DictationReadTest, AKnownTextIsReadAndTheMenuItemStopsIt) {
    startReading();
    session->reading().startRead("Hello there", "selection");
    EXPECT_EQ(note(), "Finding text to read\u2026");
    advance(0);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: 11 chars from selection"));
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there"));
    EXPECT_EQ(note(), "Reading aloud: press Right Alt or Esc to stop");

    session->reading().toggleReading();  // reading: the item stops it
    EXPECT_EQ(speaker.stops, 1);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: stopped (menu)"));
    speaker.reading = true;  // an end while a voice still speaks changes nothing
    if (speaker.onEnd) speaker.onEnd();
    EXPECT_TRUE(note());
    speaker.finishReading();
    EXPECT_FALSE(note());

    // With the text logged, it follows the count on a line of its own.
    settings->logDictatedText.set(true);
    session->reading().startRead("**Bold** words", "selection");
    advance(0);
    EXPECT_THAT(logText(), ::testing::HasSubstr("] read aloud: 10 chars from selection\n  text: Bold words\n"));
}

TEST_F(DictationReadTest, TheSelectionIsReadElseTheNewestReplyElseNothing) {
    auto notes = desktop.launchApp(730, "org.gnome.Notes", "Notes", selectedHelloThere());
    desktop.workspace().activate(notes.pid);
    startReading();
    session->reading().toggleReading();
    // The natural voice gets ready while the selection is asked for.
    EXPECT_THAT(prewarms, ElementsAre("a read request"));
    EXPECT_THAT(speaker.spoken, IsEmpty());
    advance(0);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: 11 chars from selection"));
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there"));
    speaker.finishReading();

    desktop.model().quit(notes.pid);
    bar.calls.clear();
    session->reading().toggleReading();
    advance(0);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: nothing to read (no front app)"));
    EXPECT_THAT(bar.calls, Contains("finish failed Nothing to read here"));
    EXPECT_FALSE(note());
    EXPECT_THAT(speaker.spoken, ::testing::SizeIs(1));
}

// The voice still downloading: the bar shows its progress, replaced in place, then 100 percent
// for 0.8 s and the read; a read of a voice not on the machine asks for it.
TEST_F(DictationReadTest, AReadWaitsForTheReadingVoiceWithItsProgressOnTheBar) {
    startReading();
    speaker.waits = true;
    voice.now = VoiceState::downloading(0.42);
    session->reading().startRead("Hello there", "selection");
    advance(0);
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: 11 chars from selection",
                                                 "read aloud: waiting for the reading voice to download"));
    EXPECT_EQ(note(), "Getting the reading voice ready\u2026");
    EXPECT_THAT(voice.downloads, IsEmpty());  // one is under way
    EXPECT_THAT(bar.calls, ElementsAre("recording Reading aloud ", "finish notice Getting the reading voice ready\u2026 42% after 360"));
    voice.progress(0.5);
    EXPECT_EQ(bar.outcome->text, "Getting the reading voice ready\u2026 50%");
    EXPECT_THAT(speaker.spoken, IsEmpty());
    bar.calls.clear();
    voice.done(true);
    EXPECT_THAT(bar.calls, ElementsAre("recording Reading aloud ", "finish notice Getting the reading voice ready\u2026 100% after 0.8"));
    EXPECT_THAT(lines("read aloud"), ElementsAre("read aloud: the reading voice is ready; reading"));
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there"));
    EXPECT_EQ(note(), "Reading aloud: press Right Alt or Esc to stop");
    speaker.finishReading();

    // Not on the machine, the bar switched off: the read asks for it and shows nothing.
    settings->showOverlay.set(false);
    voice.now = VoiceState::notInstalled();
    bar.calls.clear();
    session->reading().startRead("Again", "selection");
    advance(0);
    EXPECT_THAT(voice.downloads, ElementsAre("a read"));
    voice.progress(0.7);
    voice.done(true);
    EXPECT_THAT(bar.calls, IsEmpty());
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there", "Reading. Again"));
}

TEST_F(DictationReadTest, AFailedDownloadOrAStoppedWaitReadsNothing) {
    startReading();
    speaker.waits = true;
    voice.now = VoiceState::failed();
    session->reading().startRead("Hello there", "selection");
    advance(0);
    EXPECT_THAT(voice.downloads, ElementsAre("a read"));
    bar.calls.clear();
    voice.done(false);
    EXPECT_THAT(bar.calls, ElementsAre("recording Reading aloud  live",
                                       "live Couldn't download the reading voice. Check your connection. (2)",
                                       "finish failed Couldn't download after 4.0"));
    EXPECT_FALSE(note());

    // The dictation key stops the wait: the voice coming later reads nothing.
    voice.now = VoiceState::downloading(0.1);
    session->reading().startRead("Hello there", "selection");
    advance(0);
    session->press().hotkeyPressed();
    EXPECT_THAT(lines("read aloud: stopped"), ElementsAre("read aloud: stopped (hotkey)"));
    EXPECT_EQ(session->core().state, DictationState::idle());
    voice.done(true);
    EXPECT_THAT(speaker.spoken, IsEmpty());
    EXPECT_TRUE(lines("read aloud: the reading voice is ready").empty());
}

TEST_F(DictationReadTest, TheReadersNotesShowOnTheBar) {
    struct Case {
        ReadAloud::Speaker::Note note;
        std::vector<std::string> calls;
    };
    startReading();
    session->reading().startRead("Hello there", "selection");
    advance(0);
    for (const auto& [note, calls] : std::vector<Case>{
             {ReadAloud::Speaker::Note::skipped(2),
              {"recording Reading aloud  live", "live Couldn't say it. It's in the log. (2)",
               "finish notice Skipped 2 sentences after 3.0"}},
             {ReadAloud::Speaker::Note::skipped(1),
              {"recording Reading aloud  live", "live Couldn't say it. It's in the log. (2)",
               "finish notice Skipped 1 sentence after 3.0"}},
             {ReadAloud::Speaker::Note::basicVoice("German"),
              {"recording Reading aloud  live", "live No natural German voice yet (2)", "finish notice Basic voice after 3.0"}}}) {
        bar.calls.clear();
        speaker.onNote(note);
        EXPECT_EQ(bar.calls, calls);
    }
    settings->showOverlay.set(false);
    bar.calls.clear();
    speaker.onNote(ReadAloud::Speaker::Note::skipped(2));
    EXPECT_THAT(bar.calls, IsEmpty());
}

// Two seconds after a dictation on a headset its microphone stays open for the read; five
// seconds after, with nothing else holding it, it is back in music mode.
TEST_F(DictationReadTest, AReadSoonAfterAHeadsetDictationKeepsTheHeadsetInCallMode) {
    add(devices::airPods);
    startReading();
    session->core().lastHeadsetDictation = DictationCore::HeadsetDictation{devices::airPods.uid, "AirPods Pro",
                                                                       desktop.dispatcher().clock().now()};
    advance(2);
    session->reading().startRead("Hello there", "selection");
    advance(0);
    EXPECT_EQ(parts.readCallHold.deviceUID(), devices::airPods.uid);
    speaker.finishReading();
    EXPECT_FALSE(parts.readCallHold.deviceUID());

    advance(3);
    session->reading().startRead("Hello there", "selection");
    advance(0);
    EXPECT_FALSE(parts.readCallHold.deviceUID());
}

TEST_F(DictationReadTest, TheListenersReadPhraseReadsTheSelectionAfterTheWakeCue) {
    auto notes = desktop.launchApp(730, "org.gnome.Notes", "Notes", selectedHelloThere());
    desktop.workspace().activate(notes.pid);
    settings->playSounds.set(true);
    startReading();
    session->wake().readPhraseHeard();
    EXPECT_THAT(lines("wake:"), ElementsAre("wake: read phrase, reading aloud"));
    EXPECT_THAT(sounds.calls, ElementsAre("start wake"));
    advance(0.29);
    EXPECT_THAT(speaker.spoken, IsEmpty());
    advance(0.01);
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there"));

    session->wake().readPhraseHeard();  // something is being read: nothing more
    EXPECT_THAT(sounds.calls, ::testing::SizeIs(1));
    // Only the read asks the voice to get ready: the read phrase is not in force.
    EXPECT_THAT(prewarms, ElementsAre("a read request"));
}

// With the read phrase in force the natural voice is asked to get ready before the read starts.
TEST_F(DictationReadTest, TheListenersReadPhraseWarmsTheNaturalVoiceFirst) {
    settings->readAloud.set(true);
    settings->readPhrase.set("power read");
    startReading();
    session->wake().readPhraseHeard();
    EXPECT_THAT(prewarms, ElementsAre("\"power read\" heard by the listener"));
    EXPECT_THAT(speaker.spoken, IsEmpty());  // the selection is still being looked for
}

// A stop phrase heard while a text is read stops it as "voice"; the same words in the text near
// where the voice is are its own echo and only logged (with what was heard when dictated text
// may be logged); nothing else heard, and nothing while no text is read, does anything.
TEST_F(DictationReadTest, AStopPhraseWhileReadingStopsTheReadUnlessItIsTheTextsEcho) {
    startReading();
    session->wake().heardWhileReading("Power stop.");
    EXPECT_EQ(speaker.stops, 0);  // nothing is being read

    const std::string echoing = "To end a read, say power stop. It stops at once.";
    const std::string echoLine = "read aloud: the stop phrase was in the text being read, not stopping";
    struct Case {
        std::string text, heard;
        std::optional<long long> at;
        bool logText;
        std::vector<std::string> logged;
        int stops;
    };
    std::string longer = echoing;
    for (int i = 0; i < 20; ++i) longer += " The weather stays mild over the weekend.";
    for (const auto& [text, heard, at, logText, logged, stops] : std::vector<Case>{
             {"Hello there", "Power stop please.", std::nullopt, false, {"read aloud: stopped (voice)"}, 1},
             {"Hello there", "Hello there", std::nullopt, false, {}, 0},
             {echoing, "say Power stop.", 10, false, {echoLine}, 0},
             {echoing, "say Power stop.", 10, true, {echoLine, "  heard: say Power stop."}, 0},
             // Far past the words: the user said it.
             {longer, "Power stop.", long(longer.size()) - 20, false, {"read aloud: stopped (voice)"}, 1},
         }) {
        settings->logDictatedText.set(logText);
        speaker.stops = 0;
        speaker.speak(text, false, false);
        speaker.readPosition = at;
        newLogLines();
        session->wake().heardWhileReading(heard);
        std::vector<std::string> seen;  // the log's lines, a continuation on a line of its own
        for (auto& line : newLogLines())
            if (line.starts_with("read aloud:") || line.starts_with("  heard: ")) seen.push_back(line);
        EXPECT_EQ(seen, logged) << heard;
        EXPECT_EQ(speaker.stops, stops) << heard;
    }
}

// The read-off message: spoken when the system voice is free, on the bar when it cannot be said
// or the bar is up; from the wake listener with the bar off, spoken only.
TEST_F(DictationReadTest, AReadPhraseWhileReadingAloudIsOffSaysHowToTurnItOn) {
    startReading();
    const std::string message = "Power Read is off. Turn it on in Settings.";
    bar.visible = true;  // the dictation's bar is up
    session->reading().readCommandWhileOff(true);
    EXPECT_THAT(lines("read command"), ElementsAre("read command heard but Power Read is off: said so"));
    EXPECT_THAT(speaker.spoken, ElementsAre(message));
    EXPECT_THAT(bar.calls, ElementsAre("finish notice " + message + " after 3.0"));

    bar.calls.clear();
    speaker.spoken.clear();  // still speaking the message: the next one goes on the bar
    session->reading().readCommandWhileOff(false);
    EXPECT_THAT(lines("read command"), ElementsAre("read command heard but Power Read is off: shown in the bar"));
    EXPECT_THAT(speaker.spoken, IsEmpty());
    EXPECT_THAT(bar.calls, ElementsAre("recording - ", "finish notice " + message + " after 3.0"));

    speaker.reading = false;
    settings->showOverlay.set(false);
    bar.calls.clear();
    session->wake().readOffHeard();
    EXPECT_THAT(speaker.spoken, ElementsAre(message));
    EXPECT_THAT(bar.calls, IsEmpty());

    const CommandWord::ScopedOverride quenny("Quenny");  // the word of later tests stays theirs
    speaker.systemVoice = false;
    session->reading().readCommandWhileOff(false);
    EXPECT_THAT(lines("read command"), ElementsAre("read command heard but Power Read is off: said so",
                                                   "read command heard but Quenny Read is off: shown in the bar"));
    EXPECT_EQ(bar.outcome->text, "Quenny Read is off. Turn it on in Settings.");
}

}  // namespace
}  // namespace quendra::testing
