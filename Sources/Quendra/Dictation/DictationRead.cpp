/*
 * Finds a text, prepares it for speech and has it read aloud, with notices in the dictation bar
 * along the way. startRead() searches off the main loop and hands the result to readFoundText(),
 * which goes to readNow() directly or first waits for the natural voice to download. waitingRead_
 * holds the id of the read being waited for: callbacks carry their own id and do nothing once it
 * differs, so clearing or replacing it cancels a wait. The headset's call mode is held for a read
 * and released when it ends, is stopped or finds nothing.
 */
#include "Sources/Quendra/Dictation/DictationRead.hpp"

#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/ReadingVoiceWait.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/ReadAloud/NewestReply.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"
#include "Sources/Quendra/ReadAloud/WhatToRead.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

constexpr const char* kReadingAloud = "Reading aloud";
constexpr double kProgressHold = 3600;   // the waiting read's notice stays up while the voice comes
constexpr double kReadyHold = 0.8;       // the 100 percent notice before the read
constexpr double kFailedHold = 4;
constexpr double kNoteHold = 3;
constexpr double kOffMessageHold = 3;
constexpr double kHeadsetGraceSeconds = 3;  // a headset dictation's call mode outlasts its end this long
constexpr double kHeadsetHoldSeconds = 900;

}  // namespace

DictationRead::DictationRead(Services services) : s_(services) {}

DictationRead::~DictationRead() = default;

void DictationRead::stopReading(std::string_view reason) {
    // A read still waiting for its voice has not reached the speaker. Clearing the id turns its
    // outstanding callbacks into no-ops, and its notice, which would stay for an hour, is taken
    // down here.
    if (waitingRead_) {
        waitingRead_.reset();
        if (core_.bar().showsNotice()) core_.bar().hide();
        core_.clearStatusNote();
    }
    s_.speaker.stop();
    s_.readCallHold.release("read stopped");
    appLog("read aloud: stopped (" + std::string(reason) + ")");
}

void DictationRead::toggleReading() {
    if (!s_.speaker.isReading()) startRead(std::nullopt, "selection");
    else stopReading("menu");
}

void DictationRead::startRead(std::optional<std::string> text, std::string label) {
    core_.showStatusNote("Finding text to read\u2026");
    // Asked for before the text is known, so the voice can warm up during the search.
    if (hooks.prewarmVoice) hooks.prewarmVoice("a read request");
    // Another app's selection may take seconds to answer: it is asked off the main loop.
    core_.selectionQueue().post([this, alive = core_.lifetime(), text = std::move(text), label = std::move(label),
                                &paster = core_.paster(), &newestReply = s_.newestReply, &workspace = core_.workspace(),
                                &mainLoop = core_.dispatcher().mainLoop()]() mutable {
        std::optional<ReadAloud::TextToRead> found;
        // A text handed in is read under its own label; without one, the search may use the
        // selection or the newest reply.
        if (text) found = ReadAloud::TextToRead{std::move(*text), std::move(label)};
        else
            found = ReadAloud::textToRead([&paster](float wait) { return paster.readSelection(wait); },
                                          [&] { return newestReply.latestReplyLine(workspace); },
                                          [](const std::string& line) { appLog(line); });
        mainLoop.post([this, alive, found = std::move(found)] {
            // The session may have ended during the search, so this must not be used before the
            // check.
            if (alive.expired()) return;
            if (found) readFoundText(found->text, found->label);
            else readFoundText(std::nullopt, "");
        });
    });
}

void DictationRead::readFoundText(const std::optional<std::string>& text, const std::string& label) {
    auto& settings = core_.settings();
    if (!text) {
        s_.readCallHold.release("nothing to read");
        const std::string miss = s_.newestReply.lastStatus();
        appLog("read aloud: nothing to read" + (miss.empty() ? "" : " (" + miss + ")"));
        core_.clearStatusNote();
        core_.showNoticeLayout(core_.workspace().frontmostApplication());
        core_.bar().finish({DictationBar::Outcome::Kind::failed, "Nothing to read here"});
        return;
    }
    const bool skip = settings.skipNonSpeech;
    const std::string prepared =
        ReadAloud::prepareForSpeech(*text, skip, !skip, foundation::TimeZone::current(), core_.now());
    std::string line = "read aloud: " + std::to_string(unicode::characterCount(prepared)) + " chars from " + label;
    // The words themselves enter the log only with the setting on; otherwise it has just their
    // count and source.
    if (settings.logDictatedText) line += "\n  text: " + prepared;
    appLog(line);
    if (hooks.readingVoice && s_.speaker.waitsForNaturalVoice(prepared)) waitForReadingVoice(prepared);
    else readNow(prepared);
}

void DictationRead::waitForReadingVoice(const std::string& prepared) {
    const foundation::UUID read;
    // Replaces the id of any read still waiting, so the newest request is the one that will be
    // spoken.
    waitingRead_ = read;
    appLog("read aloud: waiting for the reading voice to download");
    core_.showStatusNote("Getting the reading voice ready\u2026");
    // The flag is shared by the progress watcher and the waiter, so the waiter knows whether a
    // notice went up.
    watchReadingVoice(read, std::make_shared<bool>(false), prepared);
}

void DictationRead::watchReadingVoice(foundation::UUID read, std::shared_ptr<bool> shown, const std::string& prepared) {
    auto& voice = *hooks.readingVoice;
    // The voice may have been installed since the last look; then the read goes on at once,
    // without callbacks or a download.
    voice.refreshInstalled();
    if (voice.state().is(ReadingVoice::Kind::installed)) {
        readWhenVoiceReady(read, *shown, prepared, true);
        return;
    }
    // A waiter or watcher of an older read, or one left after the session, does nothing.
    voice.addWaiter([this, alive = core_.lifetime(), read, shown, prepared](bool ready) {
        if (!alive.expired()) readWhenVoiceReady(read, *shown, prepared, ready);
    });
    voice.addProgressWatcher(foundation::UUID(), [this, alive = core_.lifetime(), read, shown](double fraction) {
        if (!alive.expired()) readingVoiceProgress(read, *shown, fraction);
    });
    const auto state = voice.state();
    // Shows where things stand now instead of leaving the bar empty until the next report. A
    // download already at 0.4 starts the notice there; a queued one starts it at 0.
    readingVoiceProgress(read, *shown, state.is(ReadingVoice::Kind::downloading) ? state.fraction : 0);
    // A download queued or under way is the one this read waits for.
    if (state.is(ReadingVoice::Kind::notInstalled) || state.is(ReadingVoice::Kind::failed))
        voice.requestDownload("a read");
}

void DictationRead::readingVoiceProgress(const foundation::UUID& read, bool& shown, double fraction) {
    // With the overlay off, shown stays false, so readWhenVoiceReady() skips its 100 percent
    // notice too. If the overlay is turned on during the download, the next report puts the notice
    // up.
    if (waitingRead_ != read || !core_.settings().showOverlay.get()) return;
    const std::string text = ReadingVoice::readyText(fraction);
    // The first report builds the bar; later ones change just its text, so the layout is not set
    // up again for each step.
    if (shown) {
        core_.bar().updateNotice(text);
        return;
    }
    shown = true;
    showReadingLayout(std::nullopt);
    core_.bar().finish({DictationBar::Outcome::Kind::notice, text}, kProgressHold);
}

void DictationRead::readWhenVoiceReady(const foundation::UUID& read, bool shown, const std::string& prepared,
                                          bool ready) {
    // The read was stopped or replaced while the voice was on its way.
    if (waitingRead_ != read) return;
    // Cleared before reading starts, so that a later stop is treated as the stop of a running read
    // and not of a waiting one.
    waitingRead_.reset();
    core_.clearStatusNote();
    if (ready) {
        if (shown) {
            showReadingLayout(std::nullopt);
            core_.bar().finish({DictationBar::Outcome::Kind::notice, ReadingVoice::readyText(1.0)}, kReadyHold);
        }
        appLog("read aloud: the reading voice is ready; reading");
        readNow(prepared);
        return;
    }
    // The status note is already gone, so with the overlay off a failed download ends the read
    // without a notice.
    if (!core_.settings().showOverlay.get()) return;
    showReadingLayout("Couldn't download the reading voice. Check your connection.");
    core_.bar().finish({DictationBar::Outcome::Kind::failed, "Couldn't download"}, kFailedHold);
}

void DictationRead::readNow(const std::string& prepared) {
    core_.statusNote() = "Reading aloud: press " + core_.settings().hotkey.get().compactName() + " or Esc to stop";
    // Taken before the first word, so the headset's mode is settled when speech starts.
    holdHeadsetForReading();
    // Both callbacks are in place before speak(), so an early end or note is not lost.
    s_.speaker.onEnd = core_.whileAlive([this] { readAloudEnded(); });
    s_.speaker.onNote = [this, alive = core_.lifetime()](const ReadAloud::Speaker::Note& note) {
        if (!alive.expired()) readAloudNote(note);
    };
    s_.speaker.speak(prepared, true, false);
    // Built once the reader has begun: the Read Aloud item then reads "Stop Reading".
    core_.updateMenu();
}

void DictationRead::holdHeadsetForReading() {
    if (!core_.lastHeadsetDictation) {
        s_.readCallHold.release("no headset dictation");
        return;
    }
    const auto& headset = *core_.lastHeadsetDictation;
    // Two things can still have the headset in call mode: an earlier hold on it, or the wake
    // listener using its microphone.
    const bool stillInCallMode = s_.readCallHold.deviceUID() == headset.uid ||
                                 (s_.listener && s_.listener->isRunning() && s_.listener->deviceUID() == headset.uid);
    const double since = core_.secondsSince(headset.endedAt);
    // A dictation that ended 2 s ago still gets the hold; one that ended 10 s ago gets it only if
    // the headset is known to be in call mode. A negative span, from a clock set back, does not
    // count as recent.
    if (stillInCallMode || (since >= 0 && since <= kHeadsetGraceSeconds))
        s_.readCallHold.hold(headset.uid, headset.name, kHeadsetHoldSeconds);
    else
        s_.readCallHold.release("headset already back in music mode");
}

// The reader reports an end per utterance and per natural-voice run: only the last one counts.
void DictationRead::readAloudEnded() {
    if (s_.speaker.isReading()) return;
    s_.readCallHold.release("read ended");
    core_.clearStatusNote();
}

void DictationRead::readAloudNote(const ReadAloud::Speaker::Note& note) {
    if (!core_.settings().showOverlay.get()) return;
    using Kind = ReadAloud::Speaker::Note::Kind;
    // Any kind other than skipped is shown as the missing natural voice, so a new kind needs its
    // own branch here.
    if (note.kind == Kind::skipped) {
        showReadingLayout("Couldn't say it. It's in the log.");
        core_.bar().finish({DictationBar::Outcome::Kind::notice, "Skipped " + std::to_string(note.count) + " sentence" +
                                                                (note.count == 1 ? "" : "s")},
                      kNoteHold);
    } else {
        showReadingLayout("No natural " + note.language + " voice yet");
        core_.bar().finish({DictationBar::Outcome::Kind::notice, "Basic voice"}, kNoteHold);
    }
}

// Borrows the recording bar as a frame, with a level fixed at 0 because nothing is recorded. The
// line decides whether there is room for text under the title. Callers follow this with finish(),
// which sets the outcome and how long it stays.
void DictationRead::showReadingLayout(const std::optional<std::string>& line) {
    core_.bar().showRecording(kReadingAloud, "", line.has_value(), std::nullopt, std::nullopt, [] { return 0.0f; });
    core_.bar().showAppIcon(std::nullopt);
    if (line) core_.bar().showLiveText(*line, DictationBar::plainTextKind);
}

void DictationRead::readCommandWhileOff(bool barShown) {
    const std::string message = ReadAloud::offMessage();
    // Asked once, before anything is spoken, so that the log, the speech and the bar follow the
    // same answer.
    const bool said = s_.speaker.canSayNow(message);
    appLog("read command heard but " + commandWordDisplay(CommandWord::current()) + " Read is off: " +
           (said ? "said so" : "shown in the bar"));
    if (said) s_.speaker.speak(message, false, false);
    const DictationBar::Outcome notice{DictationBar::Outcome::Kind::notice, message};
    // A bar already on screen takes the message as its outcome; otherwise one has to be put up
    // first.
    if (barShown) {
        core_.bar().finish(notice, kOffMessageHold);
        return;
    }
    // Spoken, the bar follows its setting; unspoken, the message must be seen.
    if (said && !core_.settings().showOverlay.get()) return;
    core_.bar().showRecording(std::nullopt, "", false, std::nullopt, std::nullopt, [] { return 0.0f; });
    core_.bar().finish(notice, kOffMessageHold);
}

}  // namespace quendra
