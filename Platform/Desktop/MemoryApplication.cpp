/*
 * Stands in for the running application and turns calls from a test into the delegate callbacks
 * and window notices a real system would send. Its activation policy and active state live in the
 * shared model under ownPid_, so that app must have been launched there first. Windows are plain
 * records kept here, and their changes go out at once through center_.
 */
#include "Platform/Desktop/MemoryApplication.hpp"

#include <algorithm>

#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace desktop {

MemoryApplication::MemoryApplication(DesktopModel& model, MemoryWorkspace& workspace, foundation::MainLoop& loop,
                                     int32_t ownPid)
    : model_(model), workspace_(workspace), loop_(loop), ownPid_(ownPid) {
    // One 1440 x 900 screen with a 25-point bar at the top.
    screens_ = {appkit::Screen{"37D8832A-2D66-02CA-B9F7-8F30A301B230", "Built-in Display", {{0, 0}, {1440, 900}},
                               {{0, 0}, {1440, 875}}}};
}

// The delegate hears of the launch before the loop starts. If it quits from inside that callback,
// terminated_ is already set and the loop is not entered.
void MemoryApplication::run() {
    if (delegate_) delegate_->applicationDidFinishLaunching();
    if (!terminated_) loop_.run();
}

// A reply other than terminateNow leaves the loop running and gives false; with no delegate the
// quit goes through.
bool MemoryApplication::terminate(const std::optional<appkit::QuitEvent>& event) {
    auto reply = delegate_ ? delegate_->applicationShouldTerminate(event) : appkit::TerminateReply::terminateNow;
    if (reply != appkit::TerminateReply::terminateNow) return false;
    terminated_ = true;
    loop_.stop();
    return true;
}

appkit::ActivationPolicy MemoryApplication::activationPolicy() const {
    DesktopApp* self = model_.app(ownPid_);
    return self ? self->info.activationPolicy : appkit::ActivationPolicy::prohibited;
}

bool MemoryApplication::setActivationPolicy(appkit::ActivationPolicy policy) {
    DesktopApp* self = model_.app(ownPid_);
    if (!self) return false;
    self->info.activationPolicy = policy;
    return true;
}

void MemoryApplication::activate() { workspace_.activate(ownPid_); }

// With no app in front, frontPid() is empty and compares unequal to ownPid_, so this is false.
bool MemoryApplication::isActive() const { return model_.frontPid() == ownPid_; }

void MemoryApplication::reopen() {
    bool visible = std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w.visible; });
    if (delegate_) delegate_->applicationShouldHandleReopen(visible);
}

void MemoryApplication::openURLs(const std::vector<std::string>& urls, std::optional<int32_t> senderProcessIdentifier) {
    if (delegate_) delegate_->applicationOpenURLs(urls, senderProcessIdentifier);
}

// Overwrites the number the caller put in; numbers start at 1 and are not reused after a close.
// The record is stored before the notice, so observers already find it in windows().
int64_t MemoryApplication::openWindow(appkit::WindowInfo window) {
    window.number = nextWindow_++;
    windows_.push_back(window);
    if (window.key) center_.post(appkit::windowDidBecomeKeyNotification, {{appkit::windowKey, window}});
    return window.number;
}

// An unknown number does nothing. A key window first resigns key and then announces its closing;
// it is still listed in windows() during both notices.
void MemoryApplication::closeWindow(int64_t number) {
    auto found = std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w.number == number; });
    if (found == windows_.end()) return;
    appkit::WindowInfo closing = *found;
    if (closing.key) center_.post(appkit::windowDidResignKeyNotification, {{appkit::windowKey, closing}});
    center_.post(appkit::windowWillCloseNotification, {{appkit::windowKey, closing}});
    windows_.erase(std::find_if(windows_.begin(), windows_.end(), [&](auto& w) { return w.number == number; }));
}

}  // namespace desktop
