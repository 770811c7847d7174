#pragma once
// Keeps one input device open for a while on an input whose audio is thrown away, so a Bluetooth
// headset stays in call mode (a read aloud right after a dictation through it). Opening and
// closing run in order on the serial queue "Quendra.keepalive"; buffers arrive on
// "Quendra.keepalive.audio". hold and release come from the main loop and return at once.
#include "Platform/Foundation/TimerHandle.hpp"

#include <memory>
#include <optional>
#include <string>

namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class Executor;
}

namespace quendra {

class MicKeepAlive {
public:
    static constexpr int framesPerBuffer = 1600;  // 100 ms

    // Every log line starts with `label` and a colon; `purpose` ends the "open for" line.
    MicKeepAlive(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, std::string label,
                 std::string purpose);
    ~MicKeepAlive();
    MicKeepAlive(const MicKeepAlive&) = delete;
    MicKeepAlive& operator=(const MicKeepAlive&) = delete;

    // Keeps the device open until `seconds` from now; holding the held device again only moves
    // the end of the window, holding another one closes the first ("another mic").
    void hold(const std::string& deviceUID, const std::string& name, double seconds);
    // Stops holding now; `reason` goes into the "closed" line. Nothing is logged when idle.
    void release(const std::string& reason);
    // The device held, if any.
    const std::optional<std::string>& deviceUID() const { return deviceUID_; }

    // "15 min", "8 s": the window as the log names it.
    static std::string windowText(double seconds);

    struct Shared;

private:
    void forget(const std::string& failedUID);
    foundation::Dispatcher& dispatcher_;
    // The queues outlive the shared state (see Recorder).
    std::shared_ptr<foundation::Executor> callbacks_, audio_;
    std::shared_ptr<Shared> shared_;
    foundation::TimerHandle timer_;
    std::optional<std::string> deviceUID_;
    std::shared_ptr<MicKeepAlive*> self_;  // the timer and the failure report hold this weakly
};

}  // namespace quendra
