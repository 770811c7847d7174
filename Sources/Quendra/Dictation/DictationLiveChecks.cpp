// The live checks while recording: every 0.5 s (0.25 s while a cancel phrase waits for its
// confirmation) the last 12 s are transcribed again; what is heard may cancel, clear or end the
// recording and is shown on the bar's live line. A slower timer runs the paragraph passes that
// prepare the on-device rewrite of a long dictation.
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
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
constexpr size_t kLeastLiveSamples = 12001;  // 0.75 s
constexpr double kFastChecksFor = 6;
constexpr double kWakeAudioWait = 1.5;
constexpr double kParagraphInterval = 1;
constexpr double kPauseWindowSeconds = 10;

using foundation::fixedDecimal;

// The live line of a window that was cut: without its first word (a Japanese text: its first
// character), which may be a piece of one, after "…".
std::string cutLine(const std::string& line) {
    size_t rest;
    if (looksJapanese(line)) {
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

void DictationSession::resetLiveState() {
    liveEndingCheck = {};
    liveEnding.reset();
    liveBefore.reset();
    liveAlone = false;
    liveReadHeard = 0;
    readWarmAsked = false;
    liveCancel.seen = 0;
    liveWasCommand = false;
    liveCommand = {};
    livePending.reset();
    liveCommandDone.reset();
}

void DictationSession::startLiveChecks() {
    liveTimer.invalidate();
    resetLiveState();
    liveTickCount = 0;
    liveLabelShown = false;
    liveTimer = s_.dispatcher.mainLoop().scheduleRepeating(kLiveInterval, [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock(); self && *self) (*self)->liveTick();
    });
}

void DictationSession::stopLiveTimers() {
    liveTimer.invalidate();
    liveTimer = {};
    paragraphTimer.invalidate();
    paragraphTimer = {};
}

void DictationSession::liveTick() {
    if (liveBusy || !modelReady() || !state.isRecording()) return;
    ++liveTickCount;
    bool fastChecks = startedByWake && state.handsFree && !s_.settings.enabledCommands().empty() &&
                      (secondsSince(pressedAt) < kFastChecksFor || liveWasCommand);
    if (liveTickCount % 2 != 0 && liveCancel.seen == 0 && !fastChecks) return;
    takeWakeAudio();
    LiveRequest request{liveGeneration, now(), false, s_.settings.liveText && s_.settings.showOverlay};
    auto window = s_.recorder.samples(kLiveWindowSeconds);
    if (window.samples.size() < kLeastLiveSamples) return;
    request.cut = window.trimmed;
    request.wakeAudio = liveWakeAudio > window.leftOut ? liveWakeAudio - window.leftOut : 0;
    liveBusy = true;
    transcribeInBackground(std::move(window.samples), [request](DictationSession& self, std::string text) {
        self.handleLiveText(text, request);
    });
}

void DictationSession::handleLiveText(const std::string& text, const LiveRequest& request) {
    liveBusy = false;
    if (!state.isRecording() || text.empty() || request.generation != liveGeneration) return;
    liveHeard = text;
    if (handsFreeWatch) handsFreeWatch->note(text, now());
    const double at = std::chrono::duration<double>(request.at - pressedAt).count();

    if (auto cancel = DictationCancel::spokenCancel(text)) {
        if (++liveCancel.seen >= 2) {
            liveCancel.seen = 0;
            if (DictationCancel::isClearPhrase(*cancel)) {
                clearRecording(*cancel, "live check at " + fixedDecimal(at, 2) + "s");
            } else {
                double sinceAudio = std::chrono::duration<double, std::milli>(now() - request.at).count();
                discardBySpokenCancel(*cancel,
                                      "live check at " + fixedDecimal(at, 2) + "s, " + fixedDecimal(sinceAudio, 0) +
                                          " ms after its audio",
                                      std::nullopt, std::nullopt);
            }
            return;
        }
    } else {
        liveCancel.seen = 0;
    }

    warmVoiceIfReadPhrase(text);

    auto& settings = s_.settings;
    const std::string sendPhrase = settings.activeSendPhrase();
    auto checked = liveEndingCheck.check(text, {settings.activeFinishPhrase(), sendPhrase, settings.wakePhrase.get()},
                                         state.handsFree, startedByWake);
    liveEnding = checked.ending.phrase;
    liveBefore = checked.ending.before;
    liveAlone = checked.ending.alone;
    if (const auto& decision = checked.decision) {
        if (decision->soundAlike)
            appLog("hands-free finished by the phrase \"" + sendPhrase + "\" (sound-alike \"" + decision->phrase +
                   "\", live, 2 checks)");
        else appLog("hands-free finished by the phrase \"" + decision->phrase + "\"");
        cancelPendingFinish();
        finishRecording(decision->isSend ? "send-phrase" : "finish-phrase", std::nullopt, text);
        return;
    }

    if (state.handsFree) {
        if (startedByWake && ReadAloud::isReadRequest(text, settings.wakePhrase.get(), settings.readPhrase.get())) {
            if (++liveReadHeard >= 2) {
                appLog("hands-free finished by the read phrase");
                cancelPendingFinish();
                finishRecording("read-phrase", std::nullopt, text);
                return;
            }
        } else {
            liveReadHeard = 0;
        }
        // A voice command said after the wake phrase that stayed the same for 0.4 s ends the
        // recording; it is acted on from the live text unless the window was cut or the
        // command needs the final transcript (an application's name, the privacy command).
        livePending = LiveCommand::spot(text, startedByWake, settings.wakePhrase.get(), settings.enabledCommands(),
                                        settings.commandPhrases());
        liveWasCommand = livePending.has_value();
        liveCommandDone = liveCommand.holds(livePending, request.at) ? livePending : std::nullopt;
        if (liveCommandDone) {
            const bool fromLive = !request.cut && !LiveCommand::needsFinalTranscript(liveCommandDone->said,
                                                                                   settings.enabledCommands(),
                                                                                   settings.commandPhrases());
            appLog("hands-free finished: a voice command, then quiet (live check at " + fixedDecimal(at, 2) + "s, " +
                   (fromLive ? "acting on live text" : "final transcript") + ")");
            cancelPendingFinish();
            finishRecording("command", fromLive ? std::optional(liveCommandDone->said) : std::nullopt, text);
            return;
        }
    } else {
        liveReadHeard = 0;
    }

    if (livePending && settings.showOverlay) {
        s_.bar.showLiveText(readAloudLabel(livePending->said, false), DictationBar::plainTextKind);
        liveLabelShown = true;
        return;
    }

    if (!request.showText && !liveLabelShown) return;
    liveLabelShown = false;
    if (!startedByWake) {
        showLiveLine(text, request.cut);
        return;
    }
    // A wake-started recording begins with the wake phrase, which is not dictated text.
    auto step = LiveWakePreview::preview(text, settings.wakePhrase.get(), request.wakeAudio);
    if (auto* shown = std::get_if<LiveWakePreview::Show>(&step)) showLiveLine(shown->text, request.cut);
    else if (std::holds_alternative<LiveWakePreview::AfterWakeAudio>(step)) redoLiveText(request);
}

void DictationSession::redoLiveText(const LiveRequest& request) {
    constexpr size_t kLeastRedoSamples = 4000;
    auto window = s_.recorder.samples(kLiveWindowSeconds);
    const size_t inWindow = liveWakeAudio > window.leftOut ? liveWakeAudio - window.leftOut : 0;
    const size_t drop = std::min(inWindow, window.samples.size());
    if (window.samples.size() - drop < kLeastRedoSamples) return;
    window.samples.erase(window.samples.begin(), window.samples.begin() + std::ptrdiff_t(drop));
    liveBusy = true;
    transcribeInBackground(std::move(window.samples), [request](DictationSession& self, std::string text) {
        self.liveBusy = false;
        if (!self.state.isRecording() || request.generation != self.liveGeneration || self.livePending) return;
        auto spots = spotPhrase(text, self.s_.settings.wakePhrase.get(), 2);
        auto step = LiveWakePreview::step(spots.empty() ? text : spots.front().rest);
        if (auto* shown = std::get_if<LiveWakePreview::Show>(&step)) self.showLiveLine(shown->text, request.cut);
    });
}

void DictationSession::showLiveLine(const std::string& text, bool cut) {
    std::string line = applyDictionary(text, s_.settings.dictionary);
    if (s_.liveLineFits && !s_.liveLineFits(line)) return;
    if (cut) line = cutLine(line);
    auto options = PowerWords::options(targetName().value_or(""));
    s_.bar.showLiveText(line, options.smartQuotes ? 1 : 0);
}

void DictationSession::clearRecording(const std::string& phrase, const std::string& where) {
    if (!state.isRecording()) return;
    cancelPendingFinish();
    wakeAudioFrom.reset();
    wakeAudioCount = liveWakeAudio = 0;
    s_.recorder.clear();
    liveHeard.clear();
    ++liveGeneration;
    resetLiveState();
    appLog("cleared by \"" + phrase + "\" (" + where + "): still recording");
    if (s_.settings.playSounds) s_.sounds.playCue("cue-cleared", clearedCueNotes());
    if (s_.settings.liveText && s_.settings.showOverlay) s_.bar.showLiveText("Cleared", DictationBar::plainTextKind);
}

void DictationSession::takeWakeAudio() {
    // The wake listener's audio from the wake phrase on, up to the recorder's first audio: tried
    // at every call until 1.5 s after that first audio.
    if (!wakeAudioFrom) return;
    auto firstAudio = s_.recorder.state().firstAudioAt;
    if (!firstAudio) return;
    std::optional<std::vector<float>> heard;
    if (s_.listener) heard = WakeAudio::heardAudio(s_.listener->recentAudio(), *wakeAudioFrom, *firstAudio);
    if (!heard) {
        if (secondsSince(*firstAudio) <= kWakeAudioWait) return;
        wakeAudioFrom.reset();
        appLog("wake: the listener's audio from before the mic opened wasn't available");
        return;
    }
    wakeAudioFrom.reset();
    s_.recorder.prepend(*heard);
    wakeAudioCount = liveWakeAudio = heard->size();
    appLog("wake: the recording starts with " + fixedDecimal(double(heard->size()) / sampleRate, 2) +
           "s the listener heard before the mic opened");
}

void DictationSession::warmVoiceIfReadPhrase(const std::string& text) {
    auto& settings = s_.settings;
    if (readWarmAsked || !ReadAloud::asksToWarmVoice(text, settings.readPhraseActive(), startedByWake,
                                                     settings.wakePhrase.get(), settings.readPhrase.get()))
        return;
    readWarmAsked = true;
    if (s_.prewarmVoice)
        s_.prewarmVoice("the read phrase in live text " + fixedDecimal(secondsSince(pressedAt), 1) +
                        " s into the dictation");
}

void DictationSession::startParagraphTimer() {
    paragraphTimer.invalidate();
    paragraphTimer = {};
    paragraphBusy = false;
    paragraphPassAt = 0;
    paragraphPasses = 0;
    auto profile = targetProfile(s_.settings, s_.delivery.targetApp);
    CleanupLevel level = profile && profile->cleanup ? *profile->cleanup : s_.settings.cleanup.get();
    if (!usesParagraphPasses(level) || !s_.languageModelAvailable || !s_.languageModelAvailable()) return;
    std::string app = targetName().value_or("");
    if (app.empty()) {
        auto front = s_.workspace.frontmostApplication();
        app = front && front->localizedName ? *front->localizedName : "unknown";
    }
    paragraphTimer = s_.dispatcher.mainLoop().scheduleRepeating(
        kParagraphInterval, [weak = std::weak_ptr(self_), level, app] {
            if (auto self = weak.lock(); self && *self) (*self)->paragraphTick(level, app);
        });
}

void DictationSession::paragraphTick(CleanupLevel level, const std::string& app) {
    if (paragraphBusy || !modelReady() || !state.isRecording()) return;
    double recorded = double(s_.recorder.state().sampleCount) / sampleRate;
    double since = recorded - paragraphPassAt;
    bool pause = false;
    if (paragraphPassDue(recorded, since, false) != paragraphPassDue(recorded, since, true))
        pause = ParagraphCache::pausedAtEnd(s_.recorder.samples(kPauseWindowSeconds).samples, sampleRate);
    if (!paragraphPassDue(recorded, since, pause)) return;
    paragraphBusy = true;
    paragraphPassAt = recorded;
    ++paragraphPasses;
    auto entries = s_.settings.dictionary.get();
    auto wakePhrase = startedByWake ? std::optional(s_.settings.wakePhrase.get()) : std::nullopt;
    transcribeInBackground(s_.recorder.samples(std::numeric_limits<double>::infinity()).samples,
                           [level, app, entries, wakePhrase](DictationSession& self, std::string heard) {
                               self.paragraphBusy = false;
                               std::string text = applyDictionary(heard, entries);
                               if (wakePhrase) {
                                   auto spots = spotPhrase(text, *wakePhrase, 2);
                                   if (!spots.empty()) text = spots.front().rest;
                               }
                               if (self.state.isRecording() && !text.empty())
                                   self.s_.cleaner.prefetch(text, level, app);
                           });
}

}  // namespace quendra
