// The start sound and the microphone opening: a 20 ms watch from the press until the recorder's
// first non-silent buffer (or 5 s), which plays the start sound when the cue allows it, marks the
// bar's microphone ready and writes the one "mic start: " line of the recording. A microphone
// that could not be opened ends the recording with its error.
#include "Sources/Quendra/Dictation/DictationSession.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/MicStart.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <cmath>

namespace quendra {
namespace {

constexpr double kTickSeconds = 0.02;
constexpr double kReadyAtLatest = 5;
constexpr double kSilenceWorthNaming = 0.3;

std::string twoDecimals(double seconds) { return foundation::fixedDecimal(seconds, 2) + "s"; }

std::optional<double> secondsFrom(DictationSession::Date start, const std::optional<DictationSession::Date>& moment) {
    if (!moment) return std::nullopt;
    return std::chrono::duration<double>(*moment - start).count();
}

std::string timing(const std::optional<double>& seconds) { return seconds ? twoDecimals(*seconds) : "none"; }

}  // namespace

void DictationSession::startMicWait() {
    micWait.invalidate();
    auto wait = std::make_shared<MicWait>();
    wait->startedAt = now();
    micWait = s_.dispatcher.mainLoop().scheduleRepeating(kTickSeconds, [weak = std::weak_ptr(self_), wait] {
        if (auto self = weak.lock(); self && *self) (*self)->micWaitTick(wait);
    });
}

void DictationSession::endMicWithError(int32_t status) {
    const std::string description = "OSStatus " + std::to_string(status);
    appLog("microphone failed to start: " + description);
    s_.delivery.statusNote = "Mic error: " + description;
    if (s_.updateMenu) s_.updateMenu();
    micWait.invalidate();
    cancelPendingFinish();
    stopLiveTimers();
    s_.recorder.stop();
    returnToRest();
}

void DictationSession::micWaitTick(const std::shared_ptr<MicWait>& wait) {
    if (!state.isRecording()) {
        micWait.invalidate();
        return;
    }
    auto recorded = s_.recorder.state();
    if (recorded.startError != 0) {
        endMicWithError(recorded.startError);
        return;
    }
    const double elapsed = secondsSince(wait->startedAt);
    const bool ready = recorded.firstSoundAt.has_value() || elapsed > kReadyAtLatest;
    auto& settings = s_.settings;
    if (!wait->cue) {
        StartCue cue;
        if (settings.playSounds) cue.sound = startedByWake ? StartCue::Sound::wake : StartCue::Sound::usual;
        cue.afterSpeech = startedByWake && wakeAfterSpeech;
        wait->cue = cue;
    }
    bool playedNow = false;
    if (wait->pending && wait->cue->shouldPlay(ready, elapsed, recorded.level)) {
        wait->playedAt = elapsed;
        wait->pending = false;
        playedNow = true;
        s_.sounds.playStart(settings.soundStyle, false, wait->cue->sound == StartCue::Sound::wake);
    }
    if (ready && !wait->announced) {
        wait->announced = true;
        s_.bar.markMicReady();
        std::string note;
        if (!wait->cue->sound) note = "sounds off";
        else if (wait->pending) note = "start sound after Power";
        else if (playedNow) note = "start sound";
        else note = "start sound at " + twoDecimals(wait->playedAt) + ", mic ready";
        logMicStart(note);
        if (linkReceivedAt) {
            auto receivedAt = *linkReceivedAt;
            linkReceivedAt.reset();
            std::optional<int64_t> openMs;
            if (auto opened = secondsFrom(recorded.startedAt, recorded.firstAudioAt); opened && std::isfinite(*opened) && std::abs(*opened) < 1e9)
                openMs = std::llround(*opened * 1000);
            appLog(LinkCommand::startGapLine(receivedAt, recorded.firstAudioAt, openMs));
        }
    }
    if (wait->announced && (!wait->pending || !wait->cue->sound)) micWait.invalidate();
}

void DictationSession::logMicStart(const std::string& note) {
    auto recorded = s_.recorder.state();
    auto uid = recorded.deviceUID;
    if (!uid) uid = defaultInputUID(s_.hardware);
    auto device = MicStart::describe(uid, s_.router.inputs());
    const bool known = uid && !uid->empty();
    std::optional<std::string> listening;  // the wake listener's microphone
    if (s_.listener && s_.listener->isRunning() && s_.listener->deviceUID())
        listening = MicStart::describe(s_.listener->deviceUID(), s_.router.inputs()).name;
    MicStart::Warmth warmth = known && s_.listener && s_.listener->isRunning() && s_.listener->deviceUID() == uid
                                  ? MicStart::Warmth::openForPower
                              : known && s_.readCallHold.deviceUID() == uid ? MicStart::Warmth::keptOpen
                              : device.bluetooth                            ? MicStart::Warmth::coldBluetooth
                                                                            : MicStart::Warmth::cold;
    const std::string listenerText = listening ? "Power on " + *listening : "Power off";
    std::string warmthText;
    switch (warmth) {
    case MicStart::Warmth::openForPower: warmthText = "already open for Power"; break;
    case MicStart::Warmth::keptOpen: warmthText = "kept open after the last dictation"; break;
    case MicStart::Warmth::coldBluetooth: warmthText = "Bluetooth, cold; " + listenerText; break;
    case MicStart::Warmth::cold: warmthText = "cold; " + listenerText; break;
    }
    auto firstBuffer = secondsFrom(recorded.startedAt, recorded.firstAudioAt);
    auto firstSound = secondsFrom(recorded.startedAt, recorded.firstSoundAt);
    const double sinceStart = secondsSince(recorded.startedAt);
    std::string line = "mic start: " + device.name + " (" + warmthText + "): queue " +
                       timing(secondsFrom(recorded.startedAt, recorded.queueStartedAt)) + ", first buffer " +
                       timing(firstBuffer) + ", first sound " + timing(firstSound) + ", " + note + " " +
                       twoDecimals(sinceStart) + " after key-down";
    if (firstSound && firstBuffer && *firstSound - *firstBuffer >= kSilenceWorthNaming) {
        line += "; " + twoDecimals(*firstSound - *firstBuffer) + " of silence";
        line += warmth == MicStart::Warmth::coldBluetooth ? " while the headset switched to its mic"
                                                           : " before the mic picked anything up";
    }
    if (!firstSound) line += "; no sound within 5 s";
    appLog(line);
    const bool listenTest = s_.settings.listenTestActive();
    s_.dispatcher.mainLoop().post([weak = std::weak_ptr(self_), name = device.name, bluetooth = device.bluetooth,
                                   listenTest, sinceStart] {
        if (auto self = weak.lock(); self && *self)
            (*self)->s_.notices.noteMicStart(name, bluetooth, listenTest, sinceStart);
    });
}

}  // namespace quendra
