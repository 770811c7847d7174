/*
 * Polls the recorder every 20 ms after a press and turns what it finds into a start sound, a ready
 * mark on the bar and one log line. start() makes a fresh Watch, held by the timer's callback, so
 * no flag of an earlier recording leaks into the next. tick() takes the recorder's state and
 * either ends the recording through endWithError() or moves the Watch forward to its single
 * announcement, which logStart() words. The timer stops when the core no longer records, when the
 * microphone fails, or when the announcement is made and no start sound is owed.
 */
#include "Sources/Quendra/Dictation/DictationMicWait.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/MicStart.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"

#include <cmath>

namespace quendra {
namespace {

constexpr double kTickSeconds = 0.02;
// The end of the "mic start" line spells this limit out as "5 s", so the two have to change
// together.
constexpr double kReadyAtLatest = 5;
constexpr double kSilenceWorthNaming = 0.3;

std::string twoDecimals(double seconds) { return foundation::fixedDecimal(seconds, 2) + "s"; }

using Date = std::chrono::system_clock::time_point;

// An empty moment stays empty instead of becoming 0, so the log can tell "none" from "0.00s". The
// result is negative when the moment lies before the start.
std::optional<double> secondsFrom(Date start, const std::optional<Date>& moment) {
    if (!moment) return std::nullopt;
    return std::chrono::duration<double>(*moment - start).count();
}

std::string timing(const std::optional<double>& seconds) { return seconds ? twoDecimals(*seconds) : "none"; }

}  // namespace

DictationMicWait::DictationMicWait(Services services) : s_(services) {}

// The timer's callback captures this, so it must not fire once the wait is gone.
DictationMicWait::~DictationMicWait() { timer_.invalidate(); }

void DictationMicWait::start() {
    timer_.invalidate();
    auto watch = std::make_shared<Watch>();
    watch->startedAt = core_.now();
    timer_ = core_.dispatcher().mainLoop().scheduleRepeating(kTickSeconds,
                                                               core_.whileAlive([this, watch] { tick(watch); }));
}

// The timer is stopped before the teardown, so that a further tick does not report the same error
// again. The live checks and the recorder are stopped while the core still counts as recording;
// the return to rest comes last.
void DictationMicWait::endWithError(int32_t status) {
    const std::string description = "OSStatus " + std::to_string(status);
    appLog("microphone failed to start: " + description);
    core_.showStatusNote("Mic error: " + description);
    timer_.invalidate();
    core_.cancelPendingFinish();
    s_.live.stopTimers();
    s_.live.recordingDiscarded();
    s_.recorder.stopAtOnce();
    core_.returnToRest();
}

void DictationMicWait::tick(const std::shared_ptr<Watch>& wait) {
    // A recording that ended before the microphone was ready leaves here, without a start sound, a
    // ready mark or a "mic start" line from this tick.
    if (!core_.state.isRecording()) {
        timer_.invalidate();
        return;
    }
    // One copy serves the whole tick, so the error, the readiness and the level tested below
    // belong to the same moment.
    auto recorded = s_.recorder.state();
    if (recorded.startError != 0) {
        endWithError(recorded.startError);
        return;
    }
    const double elapsed = core_.secondsSince(wait->startedAt);
    // Real sound makes the microphone ready at once; silence does so only past the limit. A silent
    // microphone is still waited for at 4.9 s and is announced on the first tick after 5 s.
    const bool ready = recorded.firstSoundAt.has_value() || elapsed > kReadyAtLatest;
    auto& settings = core_.settings();
    // Made on the first tick and not in start(), so that wake flags set on the core between the
    // two still count. The choice then holds for the rest of the recording, even if the sound
    // setting changes.
    if (!wait->cue) {
        StartCue cue;
        if (settings.playSounds) cue.sound = core_.startedByWake ? StartCue::Sound::wake : StartCue::Sound::usual;
        cue.afterSpeech = core_.startedByWake && core_.wakeAfterSpeech;
        wait->cue = cue;
    }
    bool playedNow = false;
    // The cue may allow the sound before or after the microphone is ready, so playing and
    // announcing are tracked apart. Clearing pending keeps the sound to one play per watch.
    if (wait->pending && wait->cue->shouldPlay(ready, elapsed, recorded.level)) {
        wait->playedAt = elapsed;
        wait->pending = false;
        playedNow = true;
        s_.sounds.playStart(settings.soundStyle, false, wait->cue->sound == StartCue::Sound::wake);
    }
    // The note tells how the sound relates to readiness. If it played at 0.30 s and the microphone
    // was ready at 0.72 s, the line reads "start sound at 0.30s, mic ready 0.72s after key-down";
    // if both fall on this tick, it reads "start sound 0.72s after key-down".
    if (ready && !wait->announced) {
        wait->announced = true;
        core_.bar().markMicReady();
        std::string note;
        if (!wait->cue->sound) note = "sounds off";
        else if (wait->pending) note = "start sound after Power";
        else if (playedNow) note = "start sound";
        else note = "start sound at " + twoDecimals(wait->playedAt) + ", mic ready";
        logStart(note);
        if (core_.linkReceivedAt) {
            auto receivedAt = *core_.linkReceivedAt;
            // Taken off the core once read, so the link's gap is logged for this recording alone.
            core_.linkReceivedAt.reset();
            std::optional<int64_t> openMs;
            // llround has no defined result for a value that does not fit, so infinite, NaN and
            // huge spans are left out. An opening of 0.7 s gives 700; without a first buffer
            // openMs stays empty.
            if (auto opened = secondsFrom(recorded.startedAt, recorded.firstAudioAt); opened && std::isfinite(*opened) && std::abs(*opened) < 1e9)
                openMs = std::llround(*opened * 1000);
            appLog(LinkCommand::startGapLine(receivedAt, recorded.firstAudioAt, openMs));
        }
    }
    // A sound still owed keeps the timer running after the announcement. With sounds off nothing
    // is owed, although pending is still true.
    if (wait->announced && (!wait->pending || !wait->cue->sound)) timer_.invalidate();
}

void DictationMicWait::logStart(const std::string& note) {
    auto recorded = s_.recorder.state();
    auto uid = recorded.deviceUID;
    // A recorder that names no device is recording from the system's default input, so the line
    // names that one.
    if (!uid) uid = defaultInputUID(s_.hardware);
    auto device = MicStart::describe(uid, s_.router.inputs());
    // Two missing ids compare equal, so without this test an unknown microphone would match a hold
    // that has no device and be logged as kept open.
    const bool known = uid && !uid->empty();
    std::optional<std::string> listening;  // the wake listener's microphone
    if (s_.listener && s_.listener->isRunning() && s_.listener->deviceUID())
        listening = MicStart::describe(s_.listener->deviceUID(), s_.router.inputs()).name;
    // The first match wins: a headset that the wake listener has open counts as open for the wake
    // word even if it is also held after a dictation. Bluetooth matters only when neither has it
    // open.
    MicStart::Warmth warmth = known && s_.listener && s_.listener->isRunning() && s_.listener->deviceUID() == uid
                                  ? MicStart::Warmth::openForPower
                              : known && s_.readCallHold.deviceUID() == uid ? MicStart::Warmth::keptOpen
                              : device.bluetooth                            ? MicStart::Warmth::coldBluetooth
                                                                            : MicStart::Warmth::cold;
    const std::string listenerText = listening ? "wake word on " + *listening : "wake word off";
    std::string warmthText;
    switch (warmth) {
    case MicStart::Warmth::openForPower: warmthText = "already open for the wake word"; break;
    case MicStart::Warmth::keptOpen: warmthText = "kept open after the last dictation"; break;
    case MicStart::Warmth::coldBluetooth: warmthText = "Bluetooth, cold; " + listenerText; break;
    case MicStart::Warmth::cold: warmthText = "cold; " + listenerText; break;
    }
    auto firstBuffer = secondsFrom(recorded.startedAt, recorded.firstAudioAt);
    auto firstSound = secondsFrom(recorded.startedAt, recorded.firstSoundAt);
    // Counted from the recorder's own start, like the stages in the line, and not from the watch's
    // start that tick() uses.
    const double sinceStart = core_.secondsSince(recorded.startedAt);
    std::string line = "mic start: " + device.name + " (" + warmthText + "): queue " +
                       timing(secondsFrom(recorded.startedAt, recorded.queueStartedAt)) + ", first buffer " +
                       timing(firstBuffer) + ", first sound " + timing(firstSound) + ", " + note + " " +
                       twoDecimals(sinceStart) + " after key-down";
    // Names the gap between the first buffer and the first sound once it reaches 0.3 s. A first
    // buffer at 0.70 s and a first sound at 1.20 s add "0.50s of silence"; with either missing
    // there is no gap to measure.
    if (firstSound && firstBuffer && *firstSound - *firstBuffer >= kSilenceWorthNaming) {
        line += "; " + twoDecimals(*firstSound - *firstBuffer) + " of silence";
        line += warmth == MicStart::Warmth::coldBluetooth ? " while the headset switched to its mic"
                                                           : " before the mic picked anything up";
    }
    // Without a first sound, tick() gets here only by passing the time limit.
    if (!firstSound) line += "; no sound within 5 s";
    appLog(line);
    const bool listenTest = core_.settings().listenTestActive();
    // Posted, so the notice board runs after this tick has finished. The name and the figures are
    // captured by value because the locals are gone by then, and the listen test is the one in
    // force now.
    core_.dispatcher().mainLoop().post(
        core_.whileAlive([this, name = device.name, bluetooth = device.bluetooth, listenTest, sinceStart] {
            s_.notices.noteMicStart(name, bluetooth, listenTest, sinceStart);
        }));
}

}  // namespace quendra
