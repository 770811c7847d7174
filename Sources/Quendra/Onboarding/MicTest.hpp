#pragma once
// A live microphone test: records from a microphone choice, samples the recorder's level ten
// times a second on the main loop and keeps the history the verdict reads. Once a second it
// lists the devices again: the recorder goes when the last device goes (the level reads 0) and a
// new one starts, with a fresh clock and history, when a device comes back. After 120 s of audio
// the recorder is replaced, keeping the history, so a test never holds more than two minutes of
// samples. Main loop only; each view that shows a test owns one and stops it before letting go.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"

namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
}

namespace quendra {

class KeyValueStore;
class Recorder;

class MicTest {
public:
    // `defaults` holds the order of microphone kinds an automatic choice follows.
    MicTest(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, const KeyValueStore& defaults);
    ~MicTest();
    MicTest(const MicTest&) = delete;
    MicTest& operator=(const MicTest&) = delete;

    // Stops any running test, then starts one on the choice ("auto", a device UID, or empty for
    // the system default) and logs "setup mic test started (…)".
    void start(const std::string& uid);
    // The level history, sound and seconds stay until the next start.
    void stop();
    // Lists the devices again; announces them only when they differ.
    void refreshDevices();

    bool running() const { return timer_.isValid(); }
    float level() const { return level_; }
    const std::vector<float>& levels() const { return levels_; }
    bool anySound() const { return anySound_; }
    double seconds() const { return seconds_; }
    const std::vector<Microphone>& devices() const { return devices_; }
    const std::string& uid() const { return uid_; }
    // The name of the device a choice resolves to among the test's devices, else the system
    // default input's name.
    std::string deviceName(const std::string& choice) const;

    // Told at once after every change of the fields above.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);

private:
    void tick();
    void startRecorder();
    void closeRecorder();
    // Lists the devices; true (and announced) when they changed.
    bool updateDevices();
    void changed() { changes_.notify(); }

    coreaudio::AudioHardware& hardware_;
    foundation::Dispatcher& dispatcher_;
    const KeyValueStore& defaults_;
    float level_ = 0;
    std::vector<float> levels_;
    bool anySound_ = false;
    double seconds_ = 0;
    std::vector<Microphone> devices_;
    std::unique_ptr<Recorder> recorder_;
    foundation::TimerHandle timer_;
    std::chrono::system_clock::time_point started_;
    std::string uid_;
    int64_t ticks_ = 0;
    foundation::ObserverList<> changes_;
};

}  // namespace quendra
