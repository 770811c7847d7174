#include "Platform/X11/X11Workspace.hpp"

// Qt's headers come before Xlib's, whose macros would break them.
#include <QSocketNotifier>

#include <stdexcept>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/LinuxWorkspaceServices.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/X11/X11EventQueue.hpp"
#include "Platform/Xlib/X11Windows.hpp"

#include <X11/Xatom.h>

namespace x11desktop {
struct X11Workspace::Impl {
    Display* display = nullptr;
    Atom activeAtom = None;
    foundation::NotificationCenter center;
    mutable qtdesktop::DesktopFileIds desktopFiles{qtdesktop::applicationFolders()};
    std::unique_ptr<QSocketNotifier> notifier;
    std::optional<Window> lastActive;

    Impl() {
        keepProcessOnXErrors();
        display = XOpenDisplay(nullptr);
        if (!display) throw std::runtime_error("X11 workspace: cannot open the display");
        activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        XFlush(display);
        lastActive = activeWindow(display);
        notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    ~Impl() {
        notifier.reset();
        XCloseDisplay(display);
    }

    void drain() {
        bool activeChanged = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == activeAtom) activeChanged = true;
        }
        if (activeChanged) announceActive();
        drainLater();  // what the questions just asked read with their answers
    }

    void announceActive() {
        auto active = activeWindow(display);
        if (active == lastActive) return;
        lastActive = active;
        if (!active) return;
        if (auto app = application(*active))
            center.post(appkit::workspaceDidActivateApplicationNotification, {{appkit::workspaceApplicationKey, *app}});
    }

    // After a question to the server: the events read with its answer are handled on the next
    // loop turn, as the socket notifier would not announce them.
    void drainLater() { drainQueuedLater(display, notifier.get(), [this] { drain(); }); }

    std::optional<std::string> identifier(Window window) const {
        for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
            std::string id = textProperty(display, window, property);
            if (!id.empty()) return id;
        }
        std::string windowClass = x11desktop::windowClass(display, window);
        if (windowClass.empty()) return std::nullopt;
        if (auto id = desktopFiles.idForWindowClass(windowClass)) return id;
        return windowClass;
    }

    std::optional<appkit::RunningApplication> application(Window window) const {
        auto pid = windowPid(display, window);
        if (!pid) return std::nullopt;
        appkit::RunningApplication app;
        app.processIdentifier = *pid;
        app.bundleIdentifier = identifier(window);
        app.localizedName = qtdesktop::processName(*pid);
        return app;
    }

    std::optional<Window> windowOf(int32_t pid) const {
        for (Window window : clientWindows(display))
            if (windowPid(display, window) == pid) return window;
        return std::nullopt;
    }

    bool haveWindowManager() const {
        return cardinalProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK").has_value();
    }
};

X11Workspace::X11Workspace() : impl_(std::make_unique<Impl>()) {}
X11Workspace::~X11Workspace() = default;

std::optional<appkit::RunningApplication> X11Workspace::frontmostApplication() const {
    auto front = frontWindow(impl_->display);
    auto app = front ? impl_->application(*front) : std::nullopt;
    impl_->drainLater();
    return app;
}

std::optional<std::string> X11Workspace::frontWindowName() const {
    Display* display = impl_->display;
    const auto front = frontWindow(display);
    std::optional<std::string> name;
    if (front) {
        std::string text = x11desktop::windowClass(display, *front);
        for (const char* property : {"_NET_WM_NAME", "WM_NAME"})
            if (text.empty()) text = textProperty(display, *front, property);
        if (!text.empty()) name = std::move(text);
    }
    impl_->drainLater();
    return name;
}

std::vector<appkit::RunningApplication> X11Workspace::runningApplications() const {
    std::vector<appkit::RunningApplication> apps;
    for (Window window : clientWindows(impl_->display)) {
        auto app = impl_->application(window);
        if (!app) continue;
        bool known = false;
        for (const auto& other : apps) known = known || other.processIdentifier == app->processIdentifier;
        if (!known) apps.push_back(std::move(*app));
    }
    impl_->drainLater();
    return apps;
}

bool X11Workspace::activate(int32_t processIdentifier) {
    Display* display = impl_->display;
    auto window = impl_->windowOf(processIdentifier);
    impl_->drainLater();
    if (!window) return false;
    const Window root = DefaultRootWindow(display);
    if (impl_->haveWindowManager()) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = *window;
        message.xclient.message_type = impl_->activeAtom;
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;  // asked for by the user through a tool, as a pager does
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        XRaiseWindow(display, *window);
        XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    impl_->drainLater();
    return true;
}

bool X11Workspace::open(const std::string& urlOrPath) { return qtdesktop::openWithDesktop(urlOrPath); }

void X11Workspace::openPage(const std::string& url, std::function<void()> failed) {
    qtdesktop::openPageWithDesktop(url, std::move(failed));
}

bool X11Workspace::showInFileManager(const std::vector<std::filesystem::path>& files) {
    return qtdesktop::showItemsInFileManager(files);
}

std::optional<appkit::Image> X11Workspace::applicationIcon(const appkit::RunningApplication& application, int pixels) const {
    return qtdesktop::desktopFileIcon(impl_->desktopFiles, application.bundleIdentifier, pixels);
}

foundation::NotificationCenter& X11Workspace::notificationCenter() { return impl_->center; }

std::optional<std::vector<appkit::WindowListEntry>> X11Workspace::onScreenWindows() const {
    Display* display = impl_->display;
    const Window root = DefaultRootWindow(display);
    std::vector<appkit::WindowListEntry> entries;
    for (Window window : clientWindows(display)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) continue;
        int x = 0, y = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) continue;
        // The whole window as the user sees it: its border, and the window manager's frame
        // around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
        const double border = attributes.border_width;
        auto extents = cardinalItems(display, window, "_NET_FRAME_EXTENTS", 4);
        if (extents.size() != 4) extents = {0, 0, 0, 0};
        appkit::WindowListEntry entry;
        entry.number = static_cast<int64_t>(window);
        entry.ownerName = windowClass(display, window);
        entry.ownerProcessIdentifier = windowPid(display, window).value_or(0);
        entry.bounds = {{x - border - double(extents[0]), y - border - double(extents[2])},
                        {attributes.width + 2 * border + double(extents[0] + extents[1]),
                         attributes.height + 2 * border + double(extents[2] + extents[3])}};
        entries.push_back(std::move(entry));
    }
    impl_->drainLater();
    return entries;
}

bool X11Workspace::launchApplication(const std::vector<std::string>& arguments) {
    return qtdesktop::startDetached(arguments);
}

}  // namespace x11desktop
