/*
 * Turns what the wake listener hears into dictations, reads and stops, with the core's state
 * deciding whether a phrase counts at the moment it arrives. A wake goes through the same press as
 * the hotkey, is switched to hands-free and gets a watch that ticks once a second. When a limit is
 * due, the recording is cancelled if no words were heard; otherwise it is transcribed in the
 * background and its text is remembered without being pasted. The core's startedByWake mark
 * separates these recordings from those begun by key, which the watch leaves alone.
 */
#include "Sources/Quendra/Dictation/DictationWake.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Dictation/DictationPress.hpp"
#include "Sources/Quendra/Dictation/DictationRead.hpp"
#include "Sources/Quendra/Dictation/DictationRelease.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/ReadAloud/StopPhrase.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra {
namespace {

// In seconds; a limit can therefore be noticed up to about a second late.
constexpr double kWatchInterval = 1.0;
constexpr double kReadAfterCue = 0.3;
constexpr const char* kKeptNotice = "Hands-free stopped: not pasted, kept for Copy Last Dictation";

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// What an ended wake session keeps of its transcript: without the wake phrase at its start and
// without a finish or send phrase at its end.
std::string keptText(const std::string& heard, const std::vector<DictionaryEntry>& dictionary,
                     const std::string& wakePhrase, const std::vector<std::string>& endPhrases) {
    // The dictionary runs first so that both phrase searches see corrected words. The end phrase
    // is then sought only in what follows the wake phrase, and a phrase that is not found leaves
    // the text as it was.
    std::string text = applyDictionary(heard, dictionary);
    if (auto spots = spotPhrase(text, wakePhrase, 2); !spots.empty()) text = spots.front().rest;
    if (auto ending = endPhraseMatch(text, endPhrases)) text = ending->before;
    return trimmed(text);
}

}  // namespace

// core_ is bound to s_.core by its default initializer, which relies on s_ being declared before
// it.
DictationWake::DictationWake(Services services) : s_(services) {}

// The tick captures this object, while its whileAlive guard belongs to the core, so the timer must
// end here.
DictationWake::~DictationWake() { handsFreeTimer_.invalidate(); }

void DictationWake::heardLive(const std::string& text) {
    if (handsFreeWatch_) handsFreeWatch_->note(text, core_.now());
}

void DictationWake::wakeHeard() {
    // A wake while the model loads, or while another dictation records or is processed, is
    // ignored.
    if (core_.state != DictationState::idle()) return;
    s_.press.hotkeyPressed();
    // The press may not have led to a recording. Comparing with recording(false) also checks that
    // it is a held one, so nothing is marked as a wake dictation unless the press really started
    // it.
    if (core_.state != DictationState::recording(false)) return;
    core_.startedByWake = true;
    if (const Listener* listener = s_.listener) {
        const auto wake = listener->lastWake();
        core_.wakeAfterSpeech = wake.afterSpeech;
        // The recording begins with the listener's audio only when both hear the same microphone.
        const auto& listening = listener->deviceUID();
        if (wake.audioStart && listening && s_.recorder.state().deviceUID == listening)
            core_.wakeAudioFrom = *wake.audioStart;
    }
    appLog("wake: hands-free dictation started");
    s_.release.startHandsFree();
    // The watch learns of new words through heardLive, so live text has to run for a hands-free
    // recording.
    if (!s_.live.running()) s_.live.start();
    startHandsFreeWatch();
}

// Only gives a sign that the phrase was heard: the recording goes on unchanged. Recordings not
// started by a wake, or still held, get no cue.
void DictationWake::wakeHeardWhileRecording() {
    if (core_.state != DictationState::recording(true) || !core_.startedByWake) return;
    const bool sounds = core_.settings().playSounds;
    if (sounds) s_.sounds.playStart(core_.settings().soundStyle, false, false);
    appLog(std::string("hands-free: wake phrase heard while recording, ") +
           (sounds ? "cue played" : "no cue (sounds are off)"));
}

void DictationWake::readPhraseHeard() {
    if (core_.state != DictationState::idle() || s_.speaker.isReading()) return;
    appLog("wake: read phrase, reading aloud");
    auto& settings = core_.settings();
    // Asked before the cue, so that the voice can use the cue's delay to load.
    if (settings.readPhraseActive() && hooks.prewarmVoice)
        hooks.prewarmVoice("\"" + settings.readPhrase.get() + "\" heard by the listener");
    if (!playWakeCue(true)) {
        s_.reading.startRead(std::nullopt, "selection");
        return;
    }
    // The cue first: the read begins once it has sounded, if nothing began meanwhile.
    core_.dispatcher().mainLoop().postAfter(kReadAfterCue, core_.whileAlive([this] {
        // Checked again because a dictation or another read may have begun during the 0.3 s wait.
        if (core_.state == DictationState::idle() && !s_.speaker.isReading())
            s_.reading.startRead(std::nullopt, "selection");
    }));
}

void DictationWake::readOffHeard() {
    if (core_.state != DictationState::idle()) return;
    playWakeCue(true);
    s_.reading.readCommandWhileOff(false);
}

void DictationWake::heardWhileReading(const std::string& heard) {
    const auto& reader = s_.speaker;
    // The text being read is needed below to tell a command from the voice's own words.
    if (!reader.isReading() || !reader.text()) return;
    const auto command = ReadAloud::stopCommand(heard, core_.settings().wakePhrase.get());
    if (!command) return;
    const auto at = reader.readAt();
    // The position narrows the echo test to words near the voice; when it is unknown, nullopt is
    // passed instead. An echo is logged and the read continues.
    if (ReadAloud::isEcho(*command, *reader.text(), at ? std::optional<long>(*at) : std::nullopt)) {
        std::string line = "read aloud: the stop phrase was in the text being read, not stopping";
        if (core_.settings().logDictatedText) line += "\n  heard: " + heard;
        appLog(line);
        return;
    }
    s_.reading.stopReading("voice");
}

// The result tells the caller whether there is a sound to wait for; with sounds off it is false
// and a read can start at once.
bool DictationWake::playWakeCue(bool wanted) {
    if (!wanted || !core_.settings().playSounds) return false;
    s_.sounds.playStart(core_.settings().soundStyle, false, true);
    return true;
}

std::optional<std::string> DictationWake::handsFreeStatus() const {
    switch (core_.state.value) {
    case DictationState::Case::loading:
    case DictationState::Case::idle:
        return s_.speaker.isReading() ? std::optional<std::string>("reading aloud") : std::nullopt;
    case DictationState::Case::recording:
        // Hands-free alone is not enough: a recording that was not begun by a wake reports plain
        // "dictating".
        if (core_.state.handsFree && core_.startedByWake) return "dictating hands-free";
        return "dictating";
    case DictationState::Case::processing: return "dictating";
    }
    return std::nullopt;
}

void DictationWake::startHandsFreeWatch() {
    // Ends an earlier watch first, so that two timers never tick for one recording.
    stopHandsFreeWatch();
    handsFreeWatch_ = HandsFreeWatch::startingAt(core_.now());
    handsFreeTimer_ =
        core_.dispatcher().mainLoop().scheduleRepeating(kWatchInterval, core_.whileAlive([this] { handsFreeTick(); }));
}

void DictationWake::stopHandsFreeWatch() {
    handsFreeTimer_.invalidate();
    handsFreeTimer_ = {};
    // With the watch gone, heardLive ignores later texts.
    handsFreeWatch_.reset();
}

void DictationWake::handsFreeTick() {
    // A recording that ended or was cancelled some other way is noticed here, and the watch clears
    // itself at the next tick.
    if (core_.state != DictationState::recording(true) || !core_.startedByWake || !handsFreeWatch_) {
        stopHandsFreeWatch();
        return;
    }
    // Two levels of answer: an empty optional means keep recording, while the bool inside says
    // which limit ended it and is passed on for the log message.
    const auto limitReached = handsFreeWatch_->endDue(core_.now());
    if (!limitReached) return;
    // Read before the watch is stopped, since stopping resets it.
    const bool heardAny = handsFreeWatch_->heardAny;
    stopHandsFreeWatch();
    endHandsFree(*limitReached, heardAny);
}

void DictationWake::endHandsFree(bool limitReached, bool heardAny) {
    // Keeps a finish that is still waiting from acting on the recording ended here.
    core_.cancelPendingFinish();
    appLog(HandsFreeWatch::endMessage(limitReached));
    auto& settings = core_.settings();
    if (settings.playSounds) s_.sounds.playStop(settings.soundStyle);
    // Without any live words there is nothing worth transcribing, so the recording is dropped. The
    // stop sound has already played in either case.
    if (!heardAny) {
        s_.release.cancelRecording("hands-free time limit, nothing heard");
        return;
    }
    s_.live.stopTimers();
    s_.live.takeWakeAudio();
    auto samples = s_.recorder.stop();
    core_.setState(DictationState::processing());
    // Taken before the samples are moved away; the log needs it for the audio length.
    const size_t count = samples.size();
    // The dictionary and phrases are captured by value, so a settings change during the
    // transcription does not affect how this text is trimmed.
    core_.transcribeInBackground(
        std::move(samples),
        [this, count, dictionary = settings.dictionary.get(), wakePhrase = settings.wakePhrase.get(),
         endPhrases = std::vector<std::string>{settings.activeFinishPhrase(), settings.activeSendPhrase()}](
            std::string heard) {
            keepHandsFreeText(heard, keptText(heard, dictionary, wakePhrase, endPhrases), count);
        });
}

void DictationWake::keepHandsFreeText(const std::string& heard, const std::string& text, size_t samples) {
    auto& settings = core_.settings();
    if (!text.empty()) {
        core_.rememberLastText(text);  // nothing is pasted and nothing is sent
        // One flag for both the entry and the log line, so the log names History only when an
        // entry was handed over.
        const bool history = settings.keepHistory && hooks.appendHistory;
        if (history) {
            HistoryItem item;
            item.date = core_.now();
            item.app = core_.targetName().value_or("unknown");
            // The raw field keeps the whole transcript, wake and end phrases included; text holds
            // the trimmed version.
            item.raw = heard;
            item.text = text;
            hooks.appendHistory(std::move(item));
        }
        std::string line = "hands-free ended: " + std::to_string(blankSeparatedWordCount(text)) +
                           " words kept, not pasted (Copy Last Dictation" + (history ? ", History" : "") +
                           "), audio=" + foundation::fixedDecimal(double(samples) / DictationCore::sampleRate, 0) + "s";
        if (settings.logDictatedText) line += "\n  kept: " + text;
        appLog(line);
        core_.bar().finish({DictationBar::Outcome::Kind::notice, kKeptNotice});
    } else {
        appLog("hands-free ended: nothing to keep");
        core_.bar().finish({DictationBar::Outcome::Kind::nothingHeard});
    }
    // Returns to rest only from processing, so a state set by something else in the meantime is
    // not overwritten.
    if (core_.state.value == DictationState::Case::processing) core_.returnToRest();
    core_.clearStatusNote();
}

}  // namespace quendra
