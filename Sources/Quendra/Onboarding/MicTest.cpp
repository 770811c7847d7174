/*
 * Samples one recorder from a repeating main-loop timer and builds the level history that the
 * verdict is decided from. Starting resets the history, opens the recorder and arms the timer;
 * each tick then updates the elapsed time, sometimes the device list, then the level, and tells
 * the observers last. Stopping ends the timer and the recorder but leaves the history readable. A
 * tick without a recorder reads level 0 and adds nothing to the history.
 */
#include "Sources/Quendra/Onboarding/MicTest.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"

namespace quendra {

namespace {
constexpr double tickSeconds = 0.1;
constexpr int ticksPerDeviceCheck = 10;
constexpr double longestRecording = 120;  // seconds of audio one recorder holds
}  // namespace

MicTest::MicTest(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, const KeyValueStore& defaults)
    : hardware_(hardware), dispatcher_(dispatcher), defaults_(defaults), started_(dispatcher.clock().now()) {}

MicTest::~MicTest() { stop(); }

foundation::Subscription MicTest::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

void MicTest::start(const std::string& uid) {
    stop();
    uid_ = uid;
    devices_ = listMicrophones(hardware_);
    levels_.clear();
    anySound_ = false;
    seconds_ = 0;
    level_ = 0;
    ticks_ = 0;
    started_ = dispatcher_.clock().now();
    // Without a device the timer still runs, so a microphone plugged in later is found by a tick.
    if (!devices_.empty()) startRecorder();
    // The timer is invalidated before the test goes (stop, in the destructor), so it never
    // outlives it.
    timer_ = dispatcher_.mainLoop().scheduleRepeating(tickSeconds, [this] { tick(); });
    appLog("setup mic test started (" + (uid.empty() ? "system default " + defaultInputName(hardware_) : uid) + ")");
    changed();
}

void MicTest::stop() {
    // Timer and recorder go before observers are told, so they already see running() false and
    // level 0.
    timer_.invalidate();
    timer_ = {};
    closeRecorder();
    level_ = 0;
    changed();
}

void MicTest::refreshDevices() {
    if (updateDevices()) changed();
}

bool MicTest::updateDevices() {
    auto listed = listMicrophones(hardware_);
    if (listed == devices_) return false;
    devices_ = std::move(listed);
    return true;
}

void MicTest::startRecorder() {
    // A recorder that cannot open its input is kept: it simply delivers no level.
    recorder_ = std::make_unique<Recorder>(hardware_, dispatcher_, defaults_);
    recorder_->start(uid_);
}

void MicTest::closeRecorder() {
    if (!recorder_) return;
    // Only the level was shown: what is on its way is not wanted.
    recorder_->stopAtOnce();
    recorder_.reset();
}

void MicTest::tick() {
    ++ticks_;
    seconds_ = std::chrono::duration<double>(dispatcher_.clock().now() - started_).count();
    // Ticks 10, 20, 30 and so on list the devices; on the others the remainder is not 0 and the
    // listing is skipped.
    if (ticks_ % ticksPerDeviceCheck == 0 && updateDevices()) {
        if (devices_.empty()) {
            closeRecorder();
        } else if (!recorder_) {
            // The verdict's time limits then count from the new device, not from the stretch
            // without one.
            started_ = dispatcher_.clock().now();
            seconds_ = 0;
            levels_.clear();
            startRecorder();
        }
    }
    if (recorder_) {
        const Recorder::State state = recorder_->state();
        level_ = state.level;
        levels_.push_back(state.level);
        if (state.firstSoundAt) anySound_ = true;
        // Samples divided by the rate give seconds of audio. The swap leaves levels_ and started_
        // alone, so the elapsed time runs on as well.
        if (double(state.sampleCount) / Recorder::sampleRate > longestRecording) {
            closeRecorder();
            startRecorder();
        }
    } else {
        level_ = 0;
    }
    changed();
}

std::string MicTest::deviceName(const std::string& choice) const {
    // The choice may be "auto" or empty, which matches no device id, so it is resolved to a UID
    // before the search.
    const std::string uid = MicRouter::deviceUID(choice, hardware_, defaults_);
    for (const auto& device : devices_)
        if (device.id == uid) return device.name;
    return defaultInputName(hardware_);
}

}  // namespace quendra
