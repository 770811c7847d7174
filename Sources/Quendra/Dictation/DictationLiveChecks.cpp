/*
 * Turns a running recording into a series of short background transcriptions and acts on what they
 * hear. A repeating timer drives tick(), which takes the latest window of audio and sends it to be
 * transcribed; handleText() gets the text back and tries, in this order, a spoken cancel, the
 * ending phrases, the read phrase and a voice command, before it shows the text on the bar. busy_
 * keeps these transcriptions to one at a time, and generation_ drops a text whose audio was
 * cleared while it was being transcribed. A second timer with its own busy flag transcribes the
 * whole recording now and then, so the cleaner can work ahead. start() must run before the ticks
 * mean anything, as it resets the state that successive checks compare.
 */
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationRelease.hpp"
#include "Sources/Quendra/Dictation/DictationWake.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Hotkey/LiveWakePreview.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>
#include <limits>

namespace quendra {
namespace {

constexpr double kLiveInterval = 0.25;
constexpr double kLiveWindowSeconds = 12;
// The test is "fewer than", so a window of exactly 12000 samples is still skipped.
constexpr size_t kLeastLiveSamples = 12001;  // 0.75 s
constexpr double kFastChecksFor = 6;
// Counted from the recorder's first audio, not from the key press or the wake phrase.
constexpr double kWakeAudioWait = 1.5;
constexpr double kParagraphInterval = 1;
constexpr double kPauseWindowSeconds = 10;

using foundation::fixedDecimal;

// The live line of a window that was cut: without its first word (a Japanese text: its first
// character), which may be a piece of one, after "…".
std::string cutLine(const std::string& line) {
    size_t rest;
    if (looksJapanese(line)) {
        // Steps over the first byte, then over the UTF-8 continuation bytes (10xxxxxx) that follow
        // it, so a three-byte kana is dropped whole and the line never starts inside a character.
        rest = line.empty() ? 0 : 1;
        while (rest < line.size() && (static_cast<unsigned char>(line[rest]) & 0xC0) == 0x80) ++rest;
    } else {
        auto blank = line.find(' ');
        rest = blank == std::string::npos ? line.size() : line.find_first_not_of(' ', blank);
        if (rest == std::string::npos) rest = line.size();
    }
    return "…" + line.substr(rest);
}

bool usesParagraphPasses(CleanupLevel level) {
    return level == CleanupLevel::light || level == CleanupLevel::paragraphs || level == CleanupLevel::smart;
}

}  // namespace

// core_ is bound to s_.core by its member initializer, so s_ has to stay declared before it.
DictationLiveChecks::DictationLiveChecks(Services services) : s_(services) {}

// The timers' callbacks capture this, so both are stopped before the members go.
DictationLiveChecks::~DictationLiveChecks() {
    timer_.invalidate();
    paragraphTimer_.invalidate();
}

// Shared by start() and clearRecording(). It leaves busy_, tickCount_ and labelShown_ alone,
// because after a clear the timer runs on and a transcription may still be under way.
void DictationLiveChecks::resetState() {
    endingCheck_ = {};
    liveEnding.reset();
    liveBefore.reset();
    liveAlone = false;
    readHeard_ = 0;
    core_.readWarmAsked = false;
    cancel_.seen = 0;
    wasCommand_ = false;
    command_ = {};
    pending_.reset();
    commandDone_.reset();
}

void DictationLiveChecks::start() {
    timer_.invalidate();
    if (hooks.recordingStarted) hooks.recordingStarted();
    resetState();
    tickCount_ = 0;
    labelShown_ = false;
    timer_ = core_.dispatcher().mainLoop().scheduleRepeating(kLiveInterval, core_.whileAlive([this] { tick(); }));
}

void DictationLiveChecks::stopTimers() {
    // Asked before the timer is invalidated: a valid timer is the sign that a recording was being
    // followed, so a stop without one reports no end.
    if (timer_.isValid() && hooks.recordingEnded) hooks.recordingEnded(false);
    timer_.invalidate();
    timer_ = {};
    paragraphTimer_.invalidate();
    paragraphTimer_ = {};
}

// Comes on top of the end that stopTimers() reports: a recording cancelled by the key gives
// "ended", then "discarded".
void DictationLiveChecks::recordingDiscarded() {
    if (hooks.recordingEnded) hooks.recordingEnded(true);
}

void DictationLiveChecks::tick() {
    if (!core_.modelReady() || !core_.state.isRecording()) return;
    // Stands before the busy_ test, so the recognizer is offered the growing recording even while
    // a live check is being transcribed. The infinite length asks for all samples, not just the
    // live window.
    if (hooks.recordingWanted && hooks.recordingHeard && hooks.recordingWanted(s_.recorder.state().sampleCount))
        hooks.recordingHeard(s_.recorder.samples(std::numeric_limits<double>::infinity()).samples);
    if (busy_) return;
    ++tickCount_;
    // wasCommand_ keeps the quicker pace past the first 6 s while the last text held a command, so
    // that its 0.4 s of staying the same is measured in steps of 0.25 s.
    bool fastChecks = core_.startedByWake && core_.state.handsFree && !core_.settings().enabledCommands().empty() &&
                      (core_.secondsSince(core_.pressedAt) < kFastChecksFor || wasCommand_);
    // Odd ticks are skipped at the normal pace, which gives a check every 0.5 s. With "power
    // cancel" first heard at 1.0 s, seen is 1 and the tick at 1.25 s runs too; if that text no
    // longer has the phrase, seen is 0 again and the next check is at 1.5 s.
    if (tickCount_ % 2 != 0 && cancel_.seen == 0 && !fastChecks) return;
    // Must come before the window is taken: it may prepend audio to the recording and set
    // liveWakeAudio, which the request is worked out from.
    takeWakeAudio();
    // The time is noted before the transcription, so a slow one does not shift the times logged or
    // the time a command is held.
    Request request{generation_, core_.now(), false, core_.settings().liveText && core_.settings().showOverlay};
    auto window = s_.recorder.samples(kLiveWindowSeconds);
    if (window.samples.size() < kLeastLiveSamples) return;
    request.cut = window.trimmed;
    // The listener's audio lies at the recording's start, so what the window left out is taken off
    // it first: 24000 samples with 16000 left out leave 8000. The comparison keeps the unsigned
    // subtraction from wrapping once the window has moved past that audio.
    request.wakeAudio = core_.liveWakeAudio > window.leftOut ? core_.liveWakeAudio - window.leftOut : 0;
    // Set after the last early return, since the transcription's callback is what clears it.
    busy_ = true;
    core_.transcribeInBackground(std::move(window.samples), [this, request](std::string text) {
        handleText(text, request);
    });
}

void DictationLiveChecks::handleText(const std::string& text, const Request& request) {
    // Cleared before the returns below; a dropped text would otherwise block all later checks.
    busy_ = false;
    // An empty text changes nothing, so it does not break a run of cancel sightings either.
    if (!core_.state.isRecording() || text.empty() || request.generation != generation_) return;
    core_.liveHeard = text;
    s_.wake.heardLive(text);
    const double at = std::chrono::duration<double>(request.at - core_.pressedAt).count();

    if (auto cancel = DictationCancel::spokenCancel(text)) {
        // Counts checks that heard some cancel phrase, not one particular phrase; the latest one
        // decides between clearing and discarding. After a first sighting the text still goes on
        // to the checks below.
        if (++cancel_.seen >= 2) {
            cancel_.seen = 0;
            if (DictationCancel::isClearPhrase(*cancel)) {
                clearRecording(*cancel, "live check at " + fixedDecimal(at, 2) + "s");
            } else {
                double sinceAudio = std::chrono::duration<double, std::milli>(core_.now() - request.at).count();
                s_.release.discardBySpokenCancel(*cancel,
                                      "live check at " + fixedDecimal(at, 2) + "s, " + fixedDecimal(sinceAudio, 0) +
                                          " ms after its audio",
                                      std::nullopt, std::nullopt);
            }
            return;
        }
    } else {
        cancel_.seen = 0;
    }

    warmVoiceIfReadPhrase(text);

    auto& settings = core_.settings();
    const std::string sendPhrase = settings.activeSendPhrase();
    auto checked = endingCheck_.check(text, {settings.activeFinishPhrase(), sendPhrase, settings.wakePhrase.get()},
                                         core_.state.handsFree, core_.startedByWake);
    // Overwritten by each check and set before finishRecording(), so the finish finds what the
    // latest text said.
    liveEnding = checked.ending.phrase;
    liveBefore = checked.ending.before;
    liveAlone = checked.ending.alone;
    if (const auto& decision = checked.decision) {
        if (decision->soundAlike)
            appLog("hands-free finished by the phrase \"" + sendPhrase + "\" (sound-alike \"" + decision->phrase +
                   "\", live, 2 checks)");
        else appLog("hands-free finished by the phrase \"" + decision->phrase + "\"");
        core_.cancelPendingFinish();
        s_.release.finishRecording(decision->isSend ? "send-phrase" : "finish-phrase", std::nullopt, text);
        return;
    }

    if (core_.state.handsFree) {
        if (core_.startedByWake && ReadAloud::isReadRequest(text, settings.wakePhrase.get(), settings.readPhrase.get())) {
            // Two texts in a row must ask for the read; one without the request sets the count
            // back to 0.
            if (++readHeard_ >= 2) {
                appLog("hands-free finished by the read phrase");
                core_.cancelPendingFinish();
                s_.release.finishRecording("read-phrase", std::nullopt, text);
                return;
            }
        } else {
            readHeard_ = 0;
        }
        // A voice command said after the wake phrase that stayed the same for 0.4 s ends the
        // recording; it is acted on from the live text unless the window was cut or the
        // command needs the final transcript (an application's name, the privacy command).
        pending_ = LiveCommand::spot(text, core_.startedByWake, settings.wakePhrase.get(), settings.enabledCommands(),
                                        settings.commandPhrases());
        wasCommand_ = pending_.has_value();
        commandDone_ = command_.holds(pending_, request.at) ? pending_ : std::nullopt;
        if (commandDone_) {
            const bool fromLive = !request.cut && !LiveCommand::needsFinalTranscript(commandDone_->said,
                                                                                   settings.enabledCommands(),
                                                                                   settings.commandPhrases());
            appLog("hands-free finished: a voice command, then quiet (live check at " + fixedDecimal(at, 2) + "s, " +
                   (fromLive ? "acting on live text" : "final transcript") + ")");
            core_.cancelPendingFinish();
            s_.release.finishRecording("command", fromLive ? std::optional(commandDone_->said) : std::nullopt, text);
            return;
        }
    } else {
        readHeard_ = 0;
    }

    // Needs the overlay but not the live text setting, so a command's label appears even for a
    // user who has the live line off.
    if (pending_ && settings.showOverlay) {
        core_.bar().showLiveText(readAloudLabel(pending_->said, false), DictationBar::plainTextKind);
        labelShown_ = true;
        return;
    }

    // After a label, one ordinary line is let through even with live text off, so that the label
    // of a command no longer heard gives way.
    if (!request.showText && !labelShown_) return;
    labelShown_ = false;
    if (!core_.startedByWake) {
        showLine(text, request.cut);
        return;
    }
    // A wake-started recording begins with the wake phrase, which is not dictated text.
    auto step = LiveWakePreview::preview(text, settings.wakePhrase.get(), request.wakeAudio);
    if (auto* shown = std::get_if<LiveWakePreview::Show>(&step)) showLine(shown->text, request.cut);
    else if (std::holds_alternative<LiveWakePreview::AfterWakeAudio>(step)) redoText(request);
}

// Runs for display alone: its text is not searched for cancels, endings or commands. It takes a
// newer window than the one just handled, so the share of wake audio is worked out again.
void DictationLiveChecks::redoText(const Request& request) {
    constexpr size_t kLeastRedoSamples = 4000;
    auto window = s_.recorder.samples(kLiveWindowSeconds);
    const size_t inWindow = core_.liveWakeAudio > window.leftOut ? core_.liveWakeAudio - window.leftOut : 0;
    // Capped at the window's size, which keeps both the subtraction and the erase below in range.
    const size_t drop = std::min(inWindow, window.samples.size());
    if (window.samples.size() - drop < kLeastRedoSamples) return;
    window.samples.erase(window.samples.begin(), window.samples.begin() + std::ptrdiff_t(drop));
    // Uses the same flag as tick(), so no live check starts until this text is back.
    busy_ = true;
    core_.transcribeInBackground(std::move(window.samples), [this, request](std::string text) {
        busy_ = false;
        if (!core_.state.isRecording() || request.generation != generation_ || pending_) return;
        // The wake phrase may reach into the recorder's own audio; when it is found, what follows
        // it is shown, otherwise the whole text.
        auto spots = spotPhrase(text, core_.settings().wakePhrase.get(), 2);
        auto step = LiveWakePreview::step(spots.empty() ? text : spots.front().rest);
        if (auto* shown = std::get_if<LiveWakePreview::Show>(&step)) showLine(shown->text, request.cut);
    });
}

void DictationLiveChecks::showLine(const std::string& text, bool cut) {
    std::string line = applyDictionary(text, core_.settings().dictionary);
    // Judged on the full line, before a cut takes its first word. A refused line leaves the bar
    // untouched.
    if (hooks.liveLineFits && !hooks.liveLineFits(line)) return;
    if (cut) line = cutLine(line);
    auto options = PowerWords::options(core_.targetName().value_or(""));
    core_.bar().showLiveText(line, options.smartQuotes ? 1 : 0);
}

void DictationLiveChecks::clearRecording(const std::string& phrase, const std::string& where) {
    if (!core_.state.isRecording()) return;
    core_.cancelPendingFinish();
    // With this empty, takeWakeAudio() has nothing left to do, so audio from before the clear is
    // not put in front of the emptied recording.
    core_.wakeAudioFrom.reset();
    core_.wakeAudioCount = core_.liveWakeAudio = 0;
    s_.recorder.clear();
    core_.liveHeard.clear();
    // A transcription already under way carries the old number, so its text is ignored when it
    // arrives.
    ++generation_;
    resetState();
    appLog("cleared by \"" + phrase + "\" (" + where + "): still recording");
    if (core_.settings().playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (core_.settings().liveText && core_.settings().showOverlay)
        core_.bar().showLiveText("Cleared", DictationBar::plainTextKind);
}

// wakeAudioFrom marks the work as pending. It is emptied on success and on giving up, so the audio
// is prepended at most once for each time it is set.
void DictationLiveChecks::takeWakeAudio() {
    if (!core_.wakeAudioFrom) return;
    auto firstAudio = s_.recorder.state().firstAudioAt;
    if (!firstAudio) return;
    std::optional<std::vector<float>> heard;
    if (s_.listener) heard = WakeAudio::heardAudio(s_.listener->recentAudio(), *core_.wakeAudioFrom, *firstAudio);
    if (!heard) {
        // Returns with wakeAudioFrom still set, so the next call tries again. Without a listener
        // this waits out the same time before the log line.
        if (core_.secondsSince(*firstAudio) <= kWakeAudioWait) return;
        core_.wakeAudioFrom.reset();
        appLog("wake: the listener's audio from before the mic opened wasn't available");
        return;
    }
    core_.wakeAudioFrom.reset();
    s_.recorder.prepend(*heard);
    core_.wakeAudioCount = core_.liveWakeAudio = heard->size();
    appLog("wake: the recording starts with " + fixedDecimal(double(heard->size()) / DictationCore::sampleRate, 2) +
           "s the listener heard before the mic opened");
}

void DictationLiveChecks::warmVoiceIfReadPhrase(const std::string& text) {
    auto& settings = core_.settings();
    if (core_.readWarmAsked || !ReadAloud::asksToWarmVoice(text, settings.readPhraseActive(), core_.startedByWake,
                                                     settings.wakePhrase.get(), settings.readPhrase.get()))
        return;
    // Set whether or not a hook is connected, so later texts do not ask again until resetState()
    // clears it.
    core_.readWarmAsked = true;
    if (hooks.prewarmVoice)
        hooks.prewarmVoice("the read phrase in live text " + fixedDecimal(core_.secondsSince(core_.pressedAt), 1) +
                        " s into the dictation");
}

// The warm-up and the emptied cache come before the level is looked at, so they happen even when
// no timer is started.
void DictationLiveChecks::startParagraphPasses() {
    core_.cleaner().prewarm(core_.appNameForMessages());
    core_.cleaner().paragraphCache().reset();
    paragraphTimer_.invalidate();
    paragraphTimer_ = {};
    paragraphBusy_ = false;
    paragraphPassAt_ = 0;
    paragraphPasses = 0;
    auto profile = targetProfile(core_.settings(), core_.delivery().targetApp);
    // The target's profile wins when it names a level; a profile without one falls back to the
    // general setting. The level and the application's name are then fixed for all passes of this
    // timer.
    CleanupLevel level = profile && profile->cleanup ? *profile->cleanup : core_.settings().cleanup.get();
    if (!usesParagraphPasses(level) || !core_.languageModelAvailable()) return;
    const std::string app = core_.appNameForMessages();
    paragraphTimer_ = core_.dispatcher().mainLoop().scheduleRepeating(
        kParagraphInterval, core_.whileAlive([this, level, app] { paragraphTick(level, app); }));
}

void DictationLiveChecks::paragraphTick(CleanupLevel level, const std::string& app) {
    if (paragraphBusy_ || !core_.modelReady() || !core_.state.isRecording()) return;
    double recorded = double(s_.recorder.state().sampleCount) / DictationCore::sampleRate;
    double since = recorded - paragraphPassAt_;
    bool pause = false;
    // Looking for a pause means fetching and scanning up to 10 s of audio, so it is done only when
    // the answer would change whether a pass is due.
    if (paragraphPassDue(recorded, since, false) != paragraphPassDue(recorded, since, true))
        pause =
            ParagraphCache::pausedAtEnd(s_.recorder.samples(kPauseWindowSeconds).samples, DictationCore::sampleRate);
    if (!paragraphPassDue(recorded, since, pause)) return;
    paragraphBusy_ = true;
    // Held in seconds of recorded audio, not clock time: a pass begun at 30 s gives since = 12
    // when 42 s are recorded. It is set as the pass begins, so the time its transcription takes is
    // not left out of the next interval.
    paragraphPassAt_ = recorded;
    ++paragraphPasses;
    // Copied now, with the wake phrase, so a settings change during the transcription does not
    // affect this pass.
    auto entries = core_.settings().dictionary.get();
    auto wakePhrase = core_.startedByWake ? std::optional(core_.settings().wakePhrase.get()) : std::nullopt;
    // Takes the whole recording rather than the live window, as the text prepared has to begin
    // where the dictation does.
    core_.transcribeInBackground(s_.recorder.samples(std::numeric_limits<double>::infinity()).samples,
                                 [this, level, app, entries, wakePhrase](std::string heard) {
                                     paragraphBusy_ = false;
                                     std::string text = applyDictionary(heard, entries);
                                     if (wakePhrase) {
                                         auto spots = spotPhrase(text, *wakePhrase, 2);
                                         if (!spots.empty()) text = spots.front().rest;
                                     }
                                     if (core_.state.isRecording() && !text.empty())
                                         core_.cleaner().prefetch(text, level, app);
                                 });
}

}  // namespace quendra
