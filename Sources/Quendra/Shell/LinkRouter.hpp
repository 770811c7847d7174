#pragma once
// Runs the application's links: reads each link's command, refuses microphone-starting ones
// from web browsers, logs every link, and starts, stops or toggles a hands-free dictation or
// switches the wake listener. A link-started dictation goes into the application in use before
// the link's sender came to the front (`lastOtherApp`, kept from the workspace's activations),
// which is brought back to the front at once and again 0.4 s later. A start invoked before the
// last stop the router handled is dropped, so a quick press and release whose links arrive the
// other way round leave no recording on; starts repeated while a recording runs (a held key that
// repeats) are noted once per recording. A stop finishes any recording, however it started; one
// that comes once the recording has ended is logged (its finish ends the dictation, or the
// finish's deadline does). Everything runs on the main loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"

namespace appkit {
class Application;
}
namespace foundation {
class Clock;
class Executor;
class ProcessTable;
}  // namespace foundation

namespace quendra {

class AppDelegate;
class DictationControl;
class Settings;

class LinkRouter {
public:
    // All must outlive the router.
    struct Desktop {
        appkit::Workspace& workspace;
        appkit::Application& application;
        const foundation::ProcessTable& processes;
        foundation::Clock& clock;
        foundation::Executor& mainQueue;
        int32_t ownProcessIdentifier;
        std::function<bool()> isSettingsWindowKey;  // the settings window is visible and key
    };

    LinkRouter(Desktop desktop, Settings& settings, AppDelegate& delegate, DictationControl& dictation);
    LinkRouter(const LinkRouter&) = delete;
    LinkRouter& operator=(const LinkRouter&) = delete;

    // The links in the order given; `senderProcess` is the process that forwarded them and
    // `invokedAt` when it was started (nanoseconds of the clock of LinkInvocation.hpp).
    void handleLinks(const std::vector<std::string>& urls, std::optional<int32_t> senderProcess,
                     std::optional<int64_t> invokedAt = std::nullopt);
    void dictateFromLink(std::chrono::system_clock::time_point receivedAt);
    void stopFromLink();

    const std::optional<appkit::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }

private:
    void otherAppActivated(const appkit::RunningApplication& app);
    void putTargetBackInFront();

    Desktop desktop_;
    Settings& settings_;
    AppDelegate& delegate_;
    DictationControl& dictation_;
    std::optional<appkit::RunningApplication> lastOtherApp_;
    LinkOrder order_;
    bool repeatedStartNoted_ = false;  // a start was ignored during the recording now running
    foundation::ObserverToken activations_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the delayed step checks it
};

}  // namespace quendra
