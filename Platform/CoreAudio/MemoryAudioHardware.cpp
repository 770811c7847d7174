/*
 * Simulates audio hardware in memory: devices with prepared sound, a default input, a lid and a
 * microphone permission. Setters change the shared state under its mutex, and those for devices,
 * the default input and the lid then announce the change through the main loop. Opening an input
 * copies the device's feed into a queue, whose loop timers cut it into buffers and pass them
 * through an InputDelivery to the callback queue. Each queue also holds the shared state, to keep
 * the count of open inputs right.
 */
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <utility>

#include "Platform/CoreAudio/InputDelivery.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace coreaudio {

// Held by shared pointer from the hardware and each queue, so a queue destroyed after the hardware
// can still lower openQueues.
struct MemoryAudioHardware::State {
    mutable std::mutex mutex;
    std::vector<std::pair<AudioDevice, MicrophoneFeed>> devices;
    std::optional<std::string> defaultInput;
    bool lidClosed = false;
    AuthorizationStatus authorization = AuthorizationStatus::authorized;
    bool grantsWhenAsked = true;
    int openQueues = 0;
};

namespace {

// One open input: plays its feed in buffers from a repeating timer of the loop.
class MemoryInputQueue final : public AudioInputQueue {
public:
    // An input counts as open from construction to destruction, whether or not it was started or
    // stopped.
    MemoryInputQueue(foundation::MainLoop& loop, std::shared_ptr<MemoryAudioHardware::State> hardware,
                     MicrophoneFeed feed, InputFormat format, foundation::Executor& callbackQueue,
                     std::function<void(std::span<const float>)> onBuffer)
        : loop_(loop), hardware_(std::move(hardware)), feed_(std::move(feed)), format_(format),
          callbackQueue_(callbackQueue), onBuffer_(std::make_shared<InputDelivery::Callback>(std::move(onBuffer))) {
        std::lock_guard lock(hardware_->mutex);
        ++hardware_->openQueues;
    }

    ~MemoryInputQueue() override {
        // The timers capture this, so they are cancelled before the members go. This comes before
        // the hardware's mutex is taken, so the two locks are not nested.
        stop();
        std::lock_guard lock(hardware_->mutex);
        --hardware_->openQueues;
    }

    int32_t start() override {
        std::lock_guard lock(lock_);
        // A second start while running changes nothing and still reports success.
        if (delivery_) return 0;
        // A fresh delivery for each start: tasks left from an earlier one hold their own closed
        // delivery and cannot reach this recording.
        delivery_ = InputDelivery::make(callbackQueue_, onBuffer_);
        // Counts the silent frames before the sound, from the first recorded frame. With a sound
        // delay of 0.3 s, a buffer delay of 0.1 s and 16000 Hz that is 3200 frames, or four
        // buffers of 800. A sound due before the first buffer starts at frame 0.
        soundStart_ = static_cast<size_t>(std::llround(std::max(0.0, feed_.firstSoundDelay - feed_.firstBufferDelay) * format_.sampleRate));
        first_ = loop_.postAfter(feed_.firstBufferDelay, [this] {
            // record() takes lock_ itself and the mutex is not recursive, so it has to run before
            // the lock below.
            record();
            std::lock_guard lock(lock_);
            // The input may have been stopped since the timer fired, and then no repeating timer
            // may start. 800 frames at 16000 Hz repeat every 0.05 s.
            if (delivery_) ticks_ = loop_.scheduleRepeating(format_.framesPerBuffer / format_.sampleRate, [this] { record(); });
        });
        return 0;
    }

    void stop() override {
        std::shared_ptr<InputDelivery> delivery;
        {
            std::lock_guard lock(lock_);
            delivery = end();
        }
        // Called outside lock_, on the delivery that end() took away; a second stop gets null and
        // does nothing.
        if (delivery) delivery->drop();
    }

    void finish() override {
        std::shared_ptr<InputDelivery> delivery;
        {
            std::lock_guard lock(lock_);
            // Buffers still waiting for their send delay are posted first, in order, because end()
            // clears them and closes the way to the delivery.
            if (delivery_)
                for (auto& buffer : unsent_) delivery_->post(std::move(buffer));
            delivery = end();
        }
        // The callback runs inside this call, so lock_ must be free by now: a callback that stops
        // its own input would otherwise deadlock.
        if (delivery) delivery->finish();
    }

private:
    // Under the lock: ends the recording and gives the delivery it had, if any.
    std::shared_ptr<InputDelivery> end() {
        first_.invalidate();
        ticks_.invalidate();
        for (auto& send : sends_) send.invalidate();
        sends_.clear();
        unsent_.clear();
        // An empty delivery_ is the mark of a stopped input that start(), record() and
        // sendOldest() test.
        return std::exchange(delivery_, nullptr);
    }

    void record() {
        size_t frames = static_cast<size_t>(format_.framesPerBuffer);
        // A limited feed ends with a short buffer: 2000 frames give 800, 800 and 400, then
        // nothing. The inner min keeps the unsigned subtraction from wrapping below zero.
        if (feed_.totalFrames) frames = std::min(frames, *feed_.totalFrames - std::min(position_, *feed_.totalFrames));
        if (frames == 0) return;
        std::vector<float> buffer(frames, 0.0f);
        for (size_t i = 0; i < buffer.size(); ++i) {
            size_t at = position_ + i;
            // Frames before the sound and after its last sample stay 0. The first test guards the
            // unsigned subtraction in the second.
            if (at >= soundStart_ && at - soundStart_ < feed_.samples.size()) buffer[i] = feed_.samples[at - soundStart_];
        }
        position_ += buffer.size();
        std::lock_guard lock(lock_);
        if (!delivery_) return;
        if (feed_.sendDelay <= 0) {
            delivery_->post(std::move(buffer));
            return;
        }
        // unsent_ and sends_ grow and shrink together, so the front timer belongs to the front
        // buffer.
        unsent_.push_back(std::move(buffer));
        sends_.push_back(loop_.postAfter(feed_.sendDelay, [this] { sendOldest(); }));
    }

    void sendOldest() {
        std::lock_guard lock(lock_);
        if (!delivery_ || unsent_.empty()) return;
        delivery_->post(std::move(unsent_.front()));
        unsent_.pop_front();
        sends_.pop_front();
    }

    foundation::MainLoop& loop_;
    std::shared_ptr<MemoryAudioHardware::State> hardware_;
    MicrophoneFeed feed_;
    InputFormat format_;
    foundation::Executor& callbackQueue_;
    std::shared_ptr<InputDelivery::Callback> onBuffer_;
    std::mutex lock_;  // guards the delivery and what waits to be sent (the calls come from any thread)
    std::shared_ptr<InputDelivery> delivery_;
    std::deque<std::vector<float>> unsent_;
    std::deque<foundation::TimerHandle> sends_;
    foundation::TimerHandle first_, ticks_;
    // Frames recorded so far; stopping does not reset it, so a restarted input goes on from here
    // in its feed.
    size_t position_ = 0;
    size_t soundStart_ = 0;
};

// The default input with no default device behind it: opens and starts, and never delivers.
class SilentInputQueue final : public AudioInputQueue {
public:
    // Counted like a playing input, so openInputCount() includes it.
    explicit SilentInputQueue(std::shared_ptr<MemoryAudioHardware::State> hardware) : hardware_(std::move(hardware)) {
        std::lock_guard lock(hardware_->mutex);
        ++hardware_->openQueues;
    }
    ~SilentInputQueue() override {
        std::lock_guard lock(hardware_->mutex);
        --hardware_->openQueues;
    }
    int32_t start() override { return 0; }
    void stop() override {}
    void finish() override {}

private:
    std::shared_ptr<MemoryAudioHardware::State> hardware_;
};

const char* changeName(HardwareChange change) {
    switch (change) {
        case HardwareChange::devices: return "devices";
        case HardwareChange::defaultInput: return "defaultInput";
        case HardwareChange::lid: return "lid";
    }
    return "";
}

}  // namespace

MemoryAudioHardware::MemoryAudioHardware(foundation::MainLoop& loop)
    : loop_(loop), state_(std::make_shared<State>()) {}
MemoryAudioHardware::~MemoryAudioHardware() = default;

void MemoryAudioHardware::announce(HardwareChange change) {
    if (!announces_) return;
    // Posted rather than called, so listeners run later on the loop, after the setter has released
    // the mutex, and may query the hardware.
    loop_.post([this, change] { changes_.post(changeName(change), {{"change", change}}); });
}

void MemoryAudioHardware::addDevice(AudioDevice device, MicrophoneFeed feed) {
    {
        std::lock_guard lock(state_->mutex);
        state_->devices.emplace_back(std::move(device), std::move(feed));
    }
    announce(HardwareChange::devices);
}

void MemoryAudioHardware::removeDevice(const std::string& uid) {
    bool wasDefault;
    {
        std::lock_guard lock(state_->mutex);
        auto& list = state_->devices;
        // Inputs already open on the device play on, since each has its own copy of the feed.
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& entry) { return entry.first.uid == uid; }), list.end());
        wasDefault = state_->defaultInput == uid;
        if (wasDefault) state_->defaultInput.reset();
    }
    announce(HardwareChange::devices);
    // Losing the default device is announced as two changes, the device list first. No other
    // device takes its place.
    if (wasDefault) announce(HardwareChange::defaultInput);
}

void MemoryAudioHardware::setDefaultInput(std::optional<std::string> uid) {
    {
        std::lock_guard lock(state_->mutex);
        // The uid is not checked against the list; opening a default that is not there gives
        // deviceNotFoundStatus.
        state_->defaultInput = std::move(uid);
    }
    announce(HardwareChange::defaultInput);
}

void MemoryAudioHardware::setLidClosed(bool closed) {
    {
        std::lock_guard lock(state_->mutex);
        state_->lidClosed = closed;
    }
    announce(HardwareChange::lid);
}

// Announces nothing, as HardwareChange has no value for permission.
void MemoryAudioHardware::setAuthorization(AuthorizationStatus status, bool grantsWhenAsked) {
    std::lock_guard lock(state_->mutex);
    state_->authorization = status;
    state_->grantsWhenAsked = grantsWhenAsked;
}

int MemoryAudioHardware::openInputCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->openQueues;
}

std::vector<AudioDevice> MemoryAudioHardware::devices() const {
    std::lock_guard lock(state_->mutex);
    std::vector<AudioDevice> list;
    for (auto& [device, feed] : state_->devices) list.push_back(device);
    return list;
}

std::vector<std::string> MemoryAudioHardware::connectedBluetoothHeadsets() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> names;
    for (auto& [device, feed] : state_->devices) {
        bool bluetooth = device.transport == Transport::bluetooth || device.transport == Transport::bluetoothLE;
        // A headset without a readable name is left out, as there would be nothing to list.
        if (bluetooth && device.inputChannels == 0 && device.name) names.push_back(*device.name);
    }
    return names;
}

std::optional<std::string> MemoryAudioHardware::defaultInputUID() const {
    std::lock_guard lock(state_->mutex);
    return state_->defaultInput;
}

bool MemoryAudioHardware::isLidClosed() const {
    std::lock_guard lock(state_->mutex);
    return state_->lidClosed;
}

AuthorizationStatus MemoryAudioHardware::microphoneAuthorization() const {
    std::lock_guard lock(state_->mutex);
    return state_->authorization;
}

void MemoryAudioHardware::requestMicrophoneAccess(std::function<void(bool granted)> completion) {
    bool granted;
    {
        std::lock_guard lock(state_->mutex);
        // Only an undetermined status is decided here, and the decision is kept: with
        // grantsWhenAsked false it becomes denied, and later requests answer false too.
        if (state_->authorization == AuthorizationStatus::notDetermined)
            state_->authorization = state_->grantsWhenAsked ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        granted = state_->authorization == AuthorizationStatus::authorized;
    }
    loop_.post([completion = std::move(completion), granted] { completion(granted); });
}

foundation::ObserverToken MemoryAudioHardware::addChangeListener(std::function<void(HardwareChange)> listener) {
    return changes_.addObserver("", [listener = std::move(listener)](const foundation::Notification& n) {
        // The change is read from the notification's value, not from its name.
        if (auto* change = n.value<HardwareChange>("change")) listener(*change);
    });
}

OpenedInput MemoryAudioHardware::openInput(const std::optional<std::string>& deviceUID, const InputFormat& format,
                                           foundation::Executor& callbackQueue,
                                           std::function<void(std::span<const float>)> onBuffer) {
    std::optional<MicrophoneFeed> feed;
    bool noDefaultInput;
    {
        std::lock_guard lock(state_->mutex);
        // An explicit uid wins over the default. Only when both are absent does the caller get the
        // silent input.
        auto uid = deviceUID ? deviceUID : state_->defaultInput;
        noDefaultInput = !uid;
        // A device without input channels counts as not found. The loop runs to the end, so of
        // several matches the last one's feed is used.
        for (auto& [device, deviceFeed] : state_->devices)
            if (uid && device.uid == *uid && device.inputChannels > 0) feed = deviceFeed;
    }
    if (noDefaultInput) return {0, std::make_unique<SilentInputQueue>(state_)};
    if (!feed) return {deviceNotFoundStatus, nullptr};
    // A feed can make opening fail with a status of its own, and no queue is made or counted then.
    if (feed->openStatus != 0) return {feed->openStatus, nullptr};
    return {0, std::make_unique<MemoryInputQueue>(loop_, state_, std::move(*feed), format, callbackQueue, std::move(onBuffer))};
}

}  // namespace coreaudio
