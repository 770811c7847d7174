// The wake listener's side of the dictation: the wake phrase starts a hands-free dictation that
// begins with the audio the listener heard; a watch ends it after a minute without new words or
// at ten minutes, and keeps what was said for Copy Last Dictation instead of pasting it. The
// read phrase heard by the listener reads the selection after the wake cue, or says that
// reading aloud is off; a stop phrase it hears while a text is read stops the read.
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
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
    std::string text = applyDictionary(heard, dictionary);
    if (auto spots = spotPhrase(text, wakePhrase, 2); !spots.empty()) text = spots.front().rest;
    if (auto ending = endPhraseMatch(text, endPhrases)) text = ending->before;
    return trimmed(text);
}

}  // namespace

void DictationSession::wakeHeard() {
    if (state != DictationState::idle()) return;
    hotkeyPressed();
    if (state != DictationState::recording(false)) return;
    startedByWake = true;
    if (const Listener* listener = s_.listener) {
        const auto wake = listener->lastWake();
        wakeAfterSpeech = wake.afterSpeech;
        // The recording begins with the listener's audio only when both hear the same microphone.
        const auto& listening = listener->deviceUID();
        if (wake.audioStart && listening && s_.recorder.state().deviceUID == listening)
            wakeAudioFrom = *wake.audioStart;
    }
    appLog("wake: hands-free dictation started");
    startHandsFree();
    if (!liveTimer.isValid()) startLiveChecks();
    startHandsFreeWatch();
}

void DictationSession::wakeHeardWhileRecording() {
    if (state != DictationState::recording(true) || !startedByWake) return;
    const bool sounds = s_.settings.playSounds;
    if (sounds) s_.sounds.playStart(s_.settings.soundStyle, false, false);
    appLog(std::string("hands-free: wake phrase heard while recording, ") +
           (sounds ? "cue played" : "no cue (sounds are off)"));
}

void DictationSession::readPhraseHeard() {
    if (state != DictationState::idle() || s_.speaker.isReading()) return;
    appLog("wake: read phrase, reading aloud");
    auto& settings = s_.settings;
    if (settings.readPhraseActive() && s_.prewarmVoice)
        s_.prewarmVoice("\"" + settings.readPhrase.get() + "\" heard by the listener");
    if (!playWakeCue(true)) {
        reading_.startRead(std::nullopt, "selection");
        return;
    }
    // The cue first: the read begins once it has sounded, if nothing began meanwhile.
    s_.dispatcher.mainLoop().postAfter(kReadAfterCue, [weak = std::weak_ptr(self_)] {
        auto self = weak.lock();
        if (!self || !*self) return;
        auto& session = **self;
        if (session.state == DictationState::idle() && !session.s_.speaker.isReading())
            session.reading_.startRead(std::nullopt, "selection");
    });
}

void DictationSession::readOffHeard() {
    if (state != DictationState::idle()) return;
    playWakeCue(true);
    reading_.readCommandWhileOff(false);
}

void DictationSession::heardWhileReading(const std::string& heard) {
    const auto& reader = s_.speaker;
    if (!reader.isReading() || !reader.text()) return;
    const auto command = ReadAloud::stopCommand(heard, s_.settings.wakePhrase.get());
    if (!command) return;
    const auto at = reader.readAt();
    if (ReadAloud::isEcho(*command, *reader.text(), at ? std::optional<long>(*at) : std::nullopt)) {
        std::string line = "read aloud: the stop phrase was in the text being read, not stopping";
        if (s_.settings.logDictatedText) line += "\n  heard: " + heard;
        appLog(line);
        return;
    }
    reading_.stopReading("voice");
}

bool DictationSession::playWakeCue(bool wanted) {
    if (!wanted || !s_.settings.playSounds) return false;
    s_.sounds.playStart(s_.settings.soundStyle, false, true);
    return true;
}

std::optional<std::string> DictationSession::handsFreeStatus() const {
    switch (state.value) {
    case DictationState::Case::loading:
    case DictationState::Case::idle:
        return s_.speaker.isReading() ? std::optional<std::string>("reading aloud") : std::nullopt;
    case DictationState::Case::recording:
        if (state.handsFree && startedByWake) return "dictating hands-free";
        return "dictating";
    case DictationState::Case::processing: return "dictating";
    }
    return std::nullopt;
}

void DictationSession::startHandsFreeWatch() {
    stopHandsFreeWatch();
    handsFreeWatch = HandsFreeWatch::startingAt(now());
    handsFreeTimer = s_.dispatcher.mainLoop().scheduleRepeating(kWatchInterval, [weak = std::weak_ptr(self_)] {
        if (auto self = weak.lock(); self && *self) (*self)->handsFreeTick();
    });
}

void DictationSession::stopHandsFreeWatch() {
    handsFreeTimer.invalidate();
    handsFreeTimer = {};
    handsFreeWatch.reset();
}

void DictationSession::handsFreeTick() {
    if (state != DictationState::recording(true) || !startedByWake || !handsFreeWatch) {
        stopHandsFreeWatch();
        return;
    }
    const auto limitReached = handsFreeWatch->endDue(now());
    if (!limitReached) return;
    const bool heardAny = handsFreeWatch->heardAny;
    stopHandsFreeWatch();
    endHandsFree(*limitReached, heardAny);
}

void DictationSession::endHandsFree(bool limitReached, bool heardAny) {
    cancelPendingFinish();
    appLog(HandsFreeWatch::endMessage(limitReached));
    auto& settings = s_.settings;
    if (settings.playSounds) s_.sounds.playStop(settings.soundStyle);
    if (!heardAny) {
        cancelRecording("hands-free time limit, nothing heard");
        return;
    }
    stopLiveTimers();
    takeWakeAudio();
    auto samples = s_.recorder.stop();
    setState(DictationState::processing());
    const size_t count = samples.size();
    transcribeInBackground(std::move(samples),
                           [count, dictionary = settings.dictionary.get(), wakePhrase = settings.wakePhrase.get(),
                            endPhrases = std::vector<std::string>{settings.activeFinishPhrase(),
                                                                  settings.activeSendPhrase()}](
                               DictationSession& self, std::string heard) {
                               self.keepHandsFreeText(heard, keptText(heard, dictionary, wakePhrase, endPhrases),
                                                      count);
                           });
}

void DictationSession::keepHandsFreeText(const std::string& heard, const std::string& text, size_t samples) {
    auto& settings = s_.settings;
    if (!text.empty()) {
        rememberLastText(text);  // nothing is pasted and nothing is sent
        const bool history = settings.keepHistory && s_.appendHistory;
        if (history) {
            HistoryItem item;
            item.date = now();
            item.app = targetName().value_or("unknown");
            item.raw = heard;
            item.text = text;
            s_.appendHistory(std::move(item));
        }
        std::string line = "hands-free ended: " + std::to_string(blankSeparatedWordCount(text)) +
                           " words kept, not pasted (Copy Last Dictation" + (history ? ", History" : "") +
                           "), audio=" + foundation::fixedDecimal(double(samples) / sampleRate, 0) + "s";
        if (settings.logDictatedText) line += "\n  kept: " + text;
        appLog(line);
        s_.bar.finish({DictationBar::Outcome::Kind::notice, kKeptNotice});
    } else {
        appLog("hands-free ended: nothing to keep");
        s_.bar.finish({DictationBar::Outcome::Kind::nothingHeard});
    }
    if (state.value == DictationState::Case::processing) returnToRest();
    if (modelReady()) {
        s_.delivery.statusNote.reset();
        if (s_.updateMenu) s_.updateMenu();
    }
}

}  // namespace quendra
