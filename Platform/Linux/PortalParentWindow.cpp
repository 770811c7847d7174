#include "Platform/Linux/PortalParentWindow.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <memory>
#include <vector>

#include "Platform/Wayland/ToplevelExport.hpp"

namespace qtdesktop {
namespace {

// Shown without being activated: a window that keeps out of the way (the tray's stand-in,
// which mutter minimizes without Qt knowing; the desktop's consent never completes over it).
bool keepsOutOfTheWay(const QWindow* window) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return false;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget->testAttribute(Qt::WA_ShowWithoutActivating);
    return false;
}

// A window of ours that a dialog may stand over: shown, not minimized and not keeping out of
// the way, a normal window or a dialog, focusable.
bool mayParent(const QWindow* window) {
    if (!window || !window->isVisible() || !window->isTopLevel()) return false;
    if (window->windowStates() & Qt::WindowMinimized || keepsOutOfTheWay(window)) return false;
    if (window->flags() & Qt::WindowDoesNotAcceptFocus) return false;
    return window->type() == Qt::Window || window->type() == Qt::Dialog;
}

QWindow* lookedAtWindow() {
    if (QWindow* focus = QGuiApplication::focusWindow(); mayParent(focus)) return focus;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (mayParent(window)) return window;
    return nullptr;
}

// One export per shown window and surface; a window hidden or gone takes its export with it.
struct WindowExport {
    QPointer<QWindow> window;
    void* surface = nullptr;
    std::unique_ptr<waylanddesktop::ToplevelExport> exported;  // null: the compositor refused
};

// Never destroyed: at exit the toolkit's connection is gone before static objects are, and the
// compositor withdraws what a closed connection exported.
std::vector<WindowExport>& exports() {
    static auto* made = new std::vector<WindowExport>;
    return *made;
}

void dropHidden() {
    std::erase_if(exports(), [](const WindowExport& e) { return !e.window || !e.window->isVisible(); });
}

std::string waylandHandle(QWindow* window, const std::function<void(const std::string&)>& log) {
    dropHidden();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return {};
    void* surface = native->nativeResourceForWindow("surface", window);
    for (const WindowExport& e : exports())
        if (e.window == window && e.surface == surface)
            return e.exported ? "wayland:" + e.exported->handle() : std::string();
    std::string problem;
    auto exported = waylanddesktop::ToplevelExport::make(
        static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")), static_cast<wl_surface*>(surface),
        problem);
    if (!exported && log) log("portal: the window's dialogs come without a parent: " + problem);
    const std::string handle = exported ? "wayland:" + exported->handle() : std::string();
    // A hidden window's surface goes (and may come back as another): its export goes at once.
    QObject::connect(window, &QWindow::visibleChanged, window, [](bool visible) {
        if (!visible) dropHidden();
    });
    exports().push_back({window, surface, std::move(exported)});
    return handle;
}

}  // namespace

std::string portalParentWindow(const std::function<void(const std::string&)>& log) {
    if (!qGuiApp) return {};
    QWindow* window = lookedAtWindow();
    if (!window) return {};
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith("wayland")) return waylandHandle(window, log);
    if (platform == "xcb") return "x11:" + QString::number(window->winId(), 16).toStdString();
    return {};
}

}  // namespace qtdesktop
