#pragma once
// The sound server as this process sees it: the connection, the devices and the default input
// kept current from the server's change events, and the microphone access this run has found.
// Device queries answer from that copy (never waiting on the server); changes are announced on
// the main loop after the copy was updated. Shared by the hardware object and its open queues.
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/PulseAudio/PulseConnection.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace foundation {
class MainLoop;
}

namespace pulsedesktop {

struct ServerDevice {
    coreaudio::AudioDevice device;
    bool isOutput = false;
    uint32_t card = PA_INVALID_INDEX;
    bool operator==(const ServerDevice&) const = default;
};

class PulseSession : public std::enable_shared_from_this<PulseSession> {
public:
    // A session on a ready server with the device list loaded, or nullptr when none answers.
    static std::shared_ptr<PulseSession> connect(foundation::MainLoop& mainLoop, double timeoutSeconds);
    ~PulseSession();

    PulseConnection& connection() { return *connection_; }
    foundation::MainLoop& mainLoop() { return mainLoop_; }
    foundation::NotificationCenter& changes() { return changes_; }

    std::vector<ServerDevice> devices() const;
    std::optional<std::string> defaultInput() const;
    // Whether `uid` names a microphone now (outputs and their monitors are not microphones).
    bool isMicrophone(const std::string& uid) const;

    // What captures found: a capture that delivered buffers authorizes, a stream the server
    // refused or a server that is gone denies; until either, not determined.
    coreaudio::AuthorizationStatus authorization() const { return authorization_.load(); }
    void captureDelivered() { authorization_ = coreaudio::AuthorizationStatus::authorized; }
    void captureRefused() { authorization_ = coreaudio::AuthorizationStatus::denied; }
    // The lid's state, which comes from elsewhere, changed: the listeners hear it with the rest.
    void announceLidChange() { announce(coreaudio::HardwareChange::lid); }

private:
    struct Refresh;
    explicit PulseSession(foundation::MainLoop& mainLoop);
    // On the loop's thread, under its lock.
    void startRefresh();
    void commit(std::vector<ServerDevice> devices, std::optional<std::string> defaultInput);
    void serverLost();
    void announce(coreaudio::HardwareChange change);

    foundation::MainLoop& mainLoop_;
    foundation::NotificationCenter changes_;
    std::unique_ptr<PulseConnection> connection_;
    std::unique_ptr<Refresh> refresh_;  // the device query under way, if any
    bool refreshAgain_ = false;
    bool loaded_ = false;

    mutable std::mutex lock_;  // guards the copy below
    std::vector<ServerDevice> devices_;
    std::optional<std::string> defaultInput_;
    std::atomic<coreaudio::AuthorizationStatus> authorization_{coreaudio::AuthorizationStatus::notDetermined};
};

}  // namespace pulsedesktop
