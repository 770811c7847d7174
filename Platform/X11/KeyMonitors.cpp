#include "Platform/X11/KeyMonitors.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <map>

#include "Platform/X11/X11KeyTable.hpp"

namespace x11desktop {

using appkit::Event;
using appkit::EventType;

struct KeyMonitors::Impl : QObject {
    struct Monitor {
        appkit::EventMask mask;
        bool local;
        std::function<std::optional<Event>(const Event&)> handler;
    };

    std::function<uint64_t()> modifierFlags;
    std::map<uint64_t, Monitor> monitors;
    uint64_t nextMonitor = 1;
    bool filtering = false;

    ~Impl() override {
        if (filtering && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }

    foundation::ObserverToken add(const std::shared_ptr<Impl>& self, Monitor monitor) {
        if (monitor.local && !filtering && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            filtering = true;
        }
        const uint64_t id = nextMonitor++;
        monitors.emplace(id, std::move(monitor));
        return foundation::ObserverToken([weak = std::weak_ptr(self), id] {
            if (auto impl = weak.lock()) impl->monitors.erase(id);
        });
    }

    bool eventFilter(QObject* target, QEvent* qtEvent) override {
        // Key events reach the window first and then its widgets: the window's copy is the one.
        if ((qtEvent->type() != QEvent::KeyPress && qtEvent->type() != QEvent::KeyRelease) || !target->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(qtEvent);
        auto code = designKeyCode(key->nativeVirtualKey());
        if (!code) return false;
        const bool press = qtEvent->type() == QEvent::KeyPress;
        Event event;
        event.keyCode = *code;
        event.modifierFlags = modifierFlags();
        if (isModifierKey(*code)) {
            if (key->isAutoRepeat() || (*code == 57 && !press)) return false;
            event.type = EventType::flagsChanged;
        } else {
            event.type = press ? EventType::keyDown : EventType::keyUp;
            event.isARepeat = key->isAutoRepeat();
            event.charactersIgnoringModifiers = charactersOfKeysym(key->nativeVirtualKey());
        }
        auto snapshot = monitors;  // a handler may add or remove monitors
        std::optional<Event> passed = event;
        for (auto& [id, monitor] : snapshot) {
            if (!monitor.local || !(monitor.mask & appkit::eventMask(passed->type)) || !monitors.count(id)) continue;
            passed = monitor.handler(*passed);
            if (!passed) return true;  // swallowed
        }
        return false;
    }
};

KeyMonitors::KeyMonitors(std::function<uint64_t()> modifierFlags) : impl_(std::make_shared<Impl>()) {
    impl_->modifierFlags = std::move(modifierFlags);
}
KeyMonitors::~KeyMonitors() = default;

foundation::ObserverToken KeyMonitors::addGlobal(appkit::EventMask mask, std::function<void(const Event&)> handler) {
    return impl_->add(impl_, {mask, false, [handler = std::move(handler)](const Event& event) {
                                  handler(event);
                                  return std::optional<Event>(event);
                              }});
}

foundation::ObserverToken KeyMonitors::addLocal(appkit::EventMask mask,
                                                std::function<std::optional<Event>(const Event&)> handler) {
    return impl_->add(impl_, {mask, true, std::move(handler)});
}

namespace {

// Whether one of this application's windows has the keyboard: Qt deems the application active
// and its focus window is still shown. A window that closes itself while it has the focus (the
// setup's Done button) can leave Qt's state active with no window left to take the keys.
bool ownWindowHasKeyboard() {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    const QWindow* focused = QGuiApplication::focusWindow();
    return focused && focused->isVisible();
}

}  // namespace

void KeyMonitors::dispatchGlobal(const Event& event) {
    if (ownWindowHasKeyboard()) return;
    auto snapshot = impl_->monitors;  // a handler may add or remove monitors
    for (auto& [id, monitor] : snapshot)
        if (!monitor.local && (monitor.mask & appkit::eventMask(event.type)) && impl_->monitors.count(id))
            monitor.handler(event);
}

}  // namespace x11desktop
