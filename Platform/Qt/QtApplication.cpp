/*
 * Connects Qt's application events to the delegate and the notification centre. An event filter on
 * qApp sees closes, Qt's signals bring focus and activity changes, and a pipe carries Unix signals
 * into the main loop. Closes and focus changes become notifications with a WindowInfo snapshot,
 * Unix signals become calls to terminate(). The lambdas use the Impl or this object, so the
 * destructor has to undo the signal handlers and the filter.
 */
#include "Platform/Qt/QtApplication.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "Platform/AppKit/Menu.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/QtGeometry.hpp"

namespace qtdesktop {
namespace {

const char* const windowNumberProperty = "quendraWindowNumber";

// Tells the application when a top-level window is about to close.
class CloseWatcher final : public QObject {
public:
    explicit CloseWatcher(std::function<void(QWidget&)> closing) : closing_(std::move(closing)) {}
    // Installed on qApp, it sees events before their receivers do, and returns false to let them
    // through. The window is therefore still intact when announced, and may yet refuse to close.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) closing_(*widget);
        }
        return false;
    }

private:
    std::function<void(QWidget&)> closing_;
};

// SIGTERM (the session ending, systemd stopping the user's services) and SIGINT reach the main
// loop through a pipe as a request to quit, which the delegate may answer like any other.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are allowed; write() is one of them. If the pipe is full
// the byte is dropped, but requests to quit are then waiting there already.
void onQuitSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

std::string signalName(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace

struct QtApplication::Impl {
    appkit::ApplicationDelegate* delegate = nullptr;
    appkit::ActivationPolicy policy = appkit::ActivationPolicy::accessory;
    std::shared_ptr<appkit::Menu> mainMenu;
    foundation::NotificationCenter center;
    std::unique_ptr<CloseWatcher> closeWatcher;
    mutable int64_t nextNumber = 1;
    bool terminated = false;
    QPointer<QWindow> focused;
    std::unique_ptr<QSocketNotifier> quitSignals;
    // Declared last, so destroyed first: the connections that use it as their context end before
    // the members their lambdas touch.
    QObject context;

    // The number is kept on the widget as a dynamic property, so hiding and showing the window
    // does not change it. The first widget asked about gets 1, the next 2.
    int64_t numberOf(QWidget& widget) const {
        QVariant number = widget.property(windowNumberProperty);
        if (number.isValid()) return number.toLongLong();
        widget.setProperty(windowNumberProperty, QVariant::fromValue<qlonglong>(nextNumber));
        return nextNumber++;
    }

    appkit::WindowInfo infoOf(QWidget& widget) const {
        appkit::WindowInfo info;
        info.number = numberOf(widget);
        info.title = widget.windowTitle().toStdString();
        info.visible = widget.isVisible();
        info.titled = !(widget.windowFlags() & Qt::FramelessWindowHint);
        // The type is compared as a whole because its bits overlap: Qt::Tool contains the bits of
        // Qt::Dialog, so a test for shared bits would take dialogs for panels.
        info.panel = (widget.windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
        info.miniaturized = widget.isMinimized();
        info.key = widget.isActiveWindow();
        info.frame = fromQtRect(widget.frameGeometry(), mainScreenHeight());
        return info;
    }

    QWidget* widgetFor(QWindow* window) const {
        if (!window) return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window) return widget;
        return nullptr;
    }
};

QtApplication::QtApplication() : impl_(std::make_unique<Impl>()) {
    QApplication::setQuitOnLastWindowClosed(false);  // the tray item stays
    Impl* impl = impl_.get();
    impl->closeWatcher = std::make_unique<CloseWatcher>([impl](QWidget& widget) {
        impl->center.post(appkit::windowWillCloseNotification, {{appkit::windowKey, impl->infoOf(widget)}});
    });
    qApp->installEventFilter(impl->closeWatcher.get());
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &impl->context, [impl](QWindow* window) {
        // The old window resigns before the new one takes over. A window destroyed meanwhile has
        // left focused null, and a window that belongs to no top-level widget is not found, so
        // neither is announced.
        if (QWidget* old = impl->widgetFor(impl->focused))
            impl->center.post(appkit::windowDidResignKeyNotification, {{appkit::windowKey, impl->infoOf(*old)}});
        if (QWidget* now = impl->widgetFor(window))
            impl->center.post(appkit::windowDidBecomeKeyNotification, {{appkit::windowKey, impl->infoOf(*now)}});
        impl->focused = window;
    });
    // The pipe belongs to the process and outlives this object, so a later instance reuses it. It
    // is non-blocking at both ends: the handler cannot stall, and the reading loop ends once the
    // pipe is empty. Without a pipe the signals keep the behaviour they had.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[0] >= 0) {
        impl->quitSignals = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(impl->quitSignals.get(), &QSocketNotifier::activated, &impl->context, [this] {
            unsigned char byte = 0;
            // Each byte is a signal number and makes one request, so two waiting signals ask the
            // delegate twice.
            while (::read(signalPipe[0], &byte, 1) == 1)
                terminate(appkit::QuitEvent{std::nullopt, "received " + signalName(byte)});
        });
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &impl->context, [impl](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) impl->center.post(appkit::applicationDidResignActiveNotification);
    });
}

QtApplication::~QtApplication() {
    // From here on nothing reads the pipe, so a handler left in place would swallow SIGTERM and
    // SIGINT.
    if (impl_->quitSignals) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
    }
    if (qApp) qApp->removeEventFilter(impl_->closeWatcher.get());
}

void QtApplication::openURLs(const std::vector<std::string>& urls, std::optional<int32_t> senderProcessIdentifier) {
    if (impl_->delegate) impl_->delegate->applicationOpenURLs(urls, senderProcessIdentifier);
}

void QtApplication::reopen() {
    auto shown = windows();
    bool visible = std::any_of(shown.begin(), shown.end(), [](auto& window) { return window.visible; });
    if (impl_->delegate) impl_->delegate->applicationShouldHandleReopen(visible);
}

bool QtApplication::isTerminated() const { return impl_->terminated; }

void QtApplication::setDelegate(appkit::ApplicationDelegate* delegate) { impl_->delegate = delegate; }

void QtApplication::run() {
    if (impl_->delegate) impl_->delegate->applicationDidFinishLaunching();
    // The delegate may have quit while launching. That stop() came before the loop started, so the
    // loop is not entered at all.
    if (!impl_->terminated) foundation::RunLoop::main().run();
}

bool QtApplication::terminate(const std::optional<appkit::QuitEvent>& event) {
    // Without a delegate a quit is granted at once. On a reply other than terminateNow nothing
    // changes and the caller gets false.
    auto reply = impl_->delegate ? impl_->delegate->applicationShouldTerminate(event) : appkit::TerminateReply::terminateNow;
    if (reply != appkit::TerminateReply::terminateNow) return false;
    impl_->terminated = true;
    foundation::RunLoop::main().stop();
    // An open menu or modal dialog runs a loop of its own, which would hold the run loop's end
    // back until someone closed it: close them (a dialog closed so answers as Escape does).
    for (int open = 0; open < 16; ++open) {
        // One window closes per pass, popups before dialogs. The bound of 16 keeps windows that
        // reopen themselves from holding up the quit, and a refused close ends the loop.
        QWidget* front = QApplication::activePopupWidget();
        if (!front) front = QApplication::activeModalWidget();
        if (!front || !front->close()) break;
    }
    return true;
}

appkit::ActivationPolicy QtApplication::activationPolicy() const { return impl_->policy; }

bool QtApplication::setActivationPolicy(appkit::ActivationPolicy policy) {
    impl_->policy = policy;
    return true;
}

void QtApplication::activate() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        widget->raise();
        widget->activateWindow();
        return;
    }
}

bool QtApplication::isActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void QtApplication::beep() { QApplication::beep(); }

void QtApplication::setMainMenu(std::shared_ptr<appkit::Menu> menu) { impl_->mainMenu = std::move(menu); }

std::shared_ptr<appkit::Menu> QtApplication::mainMenu() const { return impl_->mainMenu; }

std::vector<appkit::WindowInfo> QtApplication::windows() const {
    std::vector<appkit::WindowInfo> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Menus and tool tips are top-level widgets too, but nobody's windows.
        if (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) continue;
        shown.push_back(impl_->infoOf(*widget));
    }
    // Qt lists top-level widgets in no set order; sorting by number puts the latest numbered last.
    std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) { return a.number < b.number; });
    return shown;
}

void QtApplication::closeWindow(int64_t number) {
    // A window without the property was never listed or announced, so it cannot be the one meant;
    // checking first keeps numberOf() from numbering it here. An unknown number does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->property(windowNumberProperty).isValid() && impl_->numberOf(*widget) == number) {
            widget->close();
            return;
        }
}

std::vector<appkit::Screen> QtApplication::screens() const {
    std::vector<appkit::Screen> all;
    const int height = mainScreenHeight();
    QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> screens = QGuiApplication::screens();
    // Moves the primary screen to the front and leaves the others in Qt's order.
    std::stable_partition(screens.begin(), screens.end(), [&](QScreen* screen) { return screen == primary; });
    for (QScreen* screen : screens) {
        appkit::Screen entry;
        QString serial = screen->serialNumber();
        // The screen's name stands in for a missing serial number, which keeps two monitors of one
        // model apart: "Maker/Model/HDMI-1" and "Maker/Model/HDMI-2".
        entry.displayUUID = (screen->manufacturer() + "/" + screen->model() + "/" +
                             (serial.isEmpty() ? screen->name() : serial))
                                .toStdString();
        entry.name = (screen->model().isEmpty() ? screen->name() : screen->model()).toStdString();
        entry.frame = fromQtRect(screen->geometry(), height);
        entry.visibleFrame = fromQtRect(screen->availableGeometry(), height);
        all.push_back(entry);
    }
    return all;
}

foundation::NotificationCenter& QtApplication::notificationCenter() { return impl_->center; }

}  // namespace qtdesktop
