/*
 * Carries keys both ways: postKey and typeText act on apps in the model, while simulate hands user
 * events to the registered monitors. Monitors sit in a shared map keyed by rising ids, which gives
 * their calling order. The map is shared so that queued deliveries can hold it, while tokens refer
 * to it weakly.
 */
#include "Platform/Desktop/MemoryKeyboard.hpp"

#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace desktop {

// True means the key was accepted, not that the app has acted on it. It fails when posting is off,
// when the target is not in the model or when the key has no chord there.
bool MemoryKeyboard::postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) {
    if (!canPost_) return false;
    auto pid = processIdentifier ? processIdentifier : model_.frontPid();
    DesktopApp* app = pid ? model_.app(*pid) : nullptr;
    if (!app) return false;
    auto chord = appkit::linuxChord(keyCode, flags, appkit::keyTargetOf(app->info.bundleIdentifier.value_or("")));
    if (!chord) return false;
    // The chord is delivered on the press, so a press and release of Ctrl+V paste once; the
    // release just reports success.
    if (!keyDown) return true;
    if (app->keyResponseSeconds <= 0) {
        model_.deliverKey(*app, *chord);
        return true;
    }
    // A slower app acts on the key later on the main loop, as long as it still runs.
    loop_.postAfter(app->keyResponseSeconds, [&model = model_, pid = *pid, chord = *chord] {
        // Looks the app up again by pid, since the pointer found earlier may be stale by then.
        // With a response time of 0.2 the call returns true now and the chord lands 0.2 seconds
        // later.
        if (DesktopApp* later = model.app(pid)) model.deliverKey(*later, chord);
    });
    return true;
}

// The settings and the front app are read when the loop runs this, not at the call, so a change of
// front app in between redirects the text.
void MemoryKeyboard::typeText(const std::string& text, std::function<void(const appkit::TypingOutcome&)> done) {
    loop_.post([this, text, done = std::move(done)] {
        if (!typesText_) return done({});
        if (typingRefusal_) return done(*typingRefusal_);
        auto pid = model_.frontPid();
        if (DesktopApp* app = pid ? model_.app(*pid) : nullptr) model_.type(*app, text);
        done({appkit::TypingOutcome::Case::typed, {}, {}});
    });
}

appkit::PasteSource MemoryKeyboard::pasteSource() const {
    auto pid = model_.frontPid();
    DesktopApp* app = pid ? model_.app(*pid) : nullptr;
    return appkit::pasteSource(appkit::keyTargetOf(app ? app->info.bundleIdentifier.value_or("") : ""));
}

void MemoryKeyboard::simulate(const appkit::Event& event) {
    if (event.type == appkit::EventType::flagsChanged) flags_ = event.modifierFlags;
    // Decided at the call: switching apps before the loop delivers the event does not change which
    // monitors hear it.
    const bool local = model_.frontPid() == ownPid_;
    loop_.post([monitors = monitors_, swallowed = swallowed_, event, local] {
        auto snapshot = *monitors;  // a handler may add or remove monitors
        std::optional<appkit::Event> passed = event;
        for (auto& [id, monitor] : snapshot) {
            // The mask is tested against the event as earlier monitors left it. The lookup by id
            // skips a monitor removed by a handler during this delivery; one added meanwhile waits
            // for the next event.
            if (monitor.local != local || !(monitor.mask & appkit::eventMask(passed->type)) || !monitors->count(id))
                continue;
            auto returned = monitor.handler(*passed);
            if (local) passed = std::move(returned);
            if (!passed) {
                // Keeps the event as the user sent it, even if an earlier monitor had rewritten
                // it.
                swallowed->push_back(event);
                return;
            }
        }
    });
}

foundation::ObserverToken MemoryKeyboard::addMonitor(Monitor monitor) {
    uint64_t id = nextMonitor_++;
    monitors_->emplace(id, std::move(monitor));
    // The weak pointer lets a token outlive the keyboard: removal then does nothing.
    return foundation::ObserverToken([weak = std::weak_ptr(monitors_), id] {
        if (auto monitors = weak.lock()) monitors->erase(id);
    });
}

foundation::ObserverToken MemoryKeyboard::addGlobalMonitor(appkit::EventMask mask,
                                                           std::function<void(const appkit::Event&)> handler) {
    return addMonitor({mask, false, [handler = std::move(handler)](const appkit::Event& event) {
                           handler(event);
                           return std::optional<appkit::Event>(event);
                       }});
}

foundation::ObserverToken MemoryKeyboard::addLocalMonitor(
    appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) {
    return addMonitor({mask, true, std::move(handler)});
}

}  // namespace desktop
