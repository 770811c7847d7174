#include "Platform/Qt/QtStatusBar.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <cstdlib>

#include "Platform/Qt/QtImages.hpp"
#include "Platform/Qt/QtMenuRenderer.hpp"

namespace qtdesktop {
namespace {

// Said once per process, however many items find no tray.
std::atomic<bool> noTrayReported{false};

const QString watcherName = "org.kde.StatusNotifierWatcher";
constexpr int kFocusCheckMilliseconds = 500;

// A tray host is registered with the session's StatusNotifierWatcher: what Qt asks, once per
// process, before it makes a tray icon on D-Bus. Asked here first, so that Qt is asked only
// once a host exists and a host that comes later still gets the item.
bool statusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherName)) return false;
    QDBusInterface watcher(watcherName, "/StatusNotifierWatcher", watcherName, bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

std::string currentDesktop() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return value ? value : "";
}

// The tray menu drawn inside a window: its rows, clicked where they are, are the tray menu's
// own actions (mirrored whenever the renderer changes them). The keyboard works there as in the
// menu itself (arrows, Return, Escape leaving the rows as they are), and the actions' shortcuts
// work while the window is active: Qt looks for an action's shortcut only in the windows of the
// widgets it was added to, and a menu's own rows do not count.
class MenuRows final : public QObject {
public:
    MenuRows(QMenu& source, QWidget& window) : source_(source), window_(window), rows_(new QMenu(&window)) {
        rows_->setWindowFlags(Qt::Widget);
        rows_->setObjectName("menuRows");
        rows_->setFocusPolicy(Qt::StrongFocus);
        window_.setFocusProxy(rows_);
        source_.installEventFilter(this);
        rows_->installEventFilter(this);
        mirror();
    }
    QMenu* rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // A chosen row, Return or Escape closes a menu; these rows stay while their window does.
        if (watched == rows_) {
            if (type == QEvent::Hide && window_.isVisible())
                QTimer::singleShot(0, rows_, [rows = rows_] { rows->show(); });
            return false;
        }
        if (type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged)
            if (!pending_) {
                pending_ = true;
                QTimer::singleShot(0, this, [this] { mirror(); });
            }
        return false;
    }

private:
    void mirror() {
        pending_ = false;
        for (QAction* action : rows_->actions()) rows_->removeAction(action);
        for (QAction* action : window_.actions()) window_.removeAction(action);
        rows_->addActions(source_.actions());
        window_.addActions(source_.actions());
        rows_->adjustSize();
        // The rows alone fill the window (its layout's own hint lags a change until it runs).
        if (!rows_->actions().isEmpty()) window_.setFixedSize(rows_->sizeHint());
    }

    QMenu& source_;
    QWidget& window_;
    QMenu* rows_;
    bool pending_ = false;
};

// What accessibility tools see of the window with the rows: a window holding the rows as its
// menu. Qt leaves every menu out of a widget's accessible children (a menu is a popup of its
// own elsewhere), so the rows, a menu drawn inside the window, would be seen nowhere.
constexpr const char* kMenuWindowName = "quendraMenuWindow";

class MenuWindowAccessible final : public QAccessibleWidget {
public:
    explicit MenuWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    int childCount() const override { return rows() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && rows() ? QAccessible::queryAccessibleInterface(rows()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && rows() && child->object() == rows() ? 0 : -1;
    }

private:
    QMenu* rows() const { return widget()->findChild<QMenu*>("menuRows", Qt::FindDirectChildrenOnly); }
};

QAccessibleInterface* menuWindowAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->objectName() == kMenuWindowName) return new MenuWindowAccessible(widget);
    return nullptr;
}

}  // namespace

std::string noTrayMessage(const std::string& desktop) {
    std::string message =
        "status item: no system tray on this desktop (no StatusNotifierWatcher on the session bus and no X11 tray); "
        "the menu is in the Quendra window instead, until a tray appears.";
    const auto named = [&](const char* name) { return desktop.find(name) != std::string::npos; };
    if (named("GNOME"))
        message += " On GNOME, install and enable the AppIndicator extension (gnome-shell-extension-appindicator).";
    else if (named("KDE"))
        message += " On KDE Plasma, add the System Tray widget to a panel.";
    else if (named("XFCE"))
        message += " On Xfce, add the Status Tray Plugin to a panel.";
    else if (!desktop.empty())
        message += " On " + desktop + ", start a tray that shows StatusNotifierItems (waybar's tray module, for one).";
    else
        message += " Start a tray that shows StatusNotifierItems (waybar's tray module, for one).";
    return message;
}

MenuWindowNotice minimizedMenuNotice(const std::string& desktop) {
    const bool gnome = desktop.find("GNOME") != std::string::npos;
    // GNOME has no window list: its window switcher and overview find the window.
    std::string body = std::string(gnome ? "Open it with Alt+Tab or from Activities." : "Open it from the window list.") +
                       " This desktop shows no tray icon, so the menu is in the Quendra window, minimized so that it "
                       "keeps no focus from your apps.";
    if (gnome)
        body += " With the AppIndicator extension (gnome-shell-extension-appindicator) the menu is in the top bar.";
    else if (desktop.find("KDE") != std::string::npos)
        body += " With the System Tray widget on a panel the menu is there.";
    else if (desktop.find("XFCE") != std::string::npos)
        body += " With the Status Tray Plugin on a panel the menu is there.";
    return {"Quendra's menu is in its minimized window", body};
}

void settleMenuWindowFocus(QWidget& window, const std::function<void()>& giveFocusBack, const Reporter& report,
                           const Notifier& notify) {
    if (!window.isActiveWindow()) return;
    if (giveFocusBack) return giveFocusBack();
    window.showMinimized();
    const MenuWindowNotice notice = minimizedMenuNotice(currentDesktop());
    if (report) report("status item: " + notice.title + ". " + notice.body);
    if (notify) notify(notice.title, notice.body);
}

struct QtStatusItem::Impl {
    Impl(Reporter reporter, FocusKeeper keeper, Notifier notifier)
        : renderer(menu), report(std::move(reporter)), keepFocus(std::move(keeper)), notify(std::move(notifier)) {}
    QMenu menu;
    QtMenuRenderer renderer;
    Reporter report;
    FocusKeeper keepFocus;
    Notifier notify;
    // Made only once a tray host exists (Qt decides on D-Bus or nothing when the first is made).
    std::unique_ptr<QSystemTrayIcon> tray;
    std::unique_ptr<QWidget> fallback;
    std::unique_ptr<MenuRows> fallbackRows;
    std::unique_ptr<QDBusServiceWatcher> watcher;
    QIcon icon = applicationIcon();
    QString toolTip;
    bool visible = true;

    void makeTray() {
        renderer.drawFor(appkit::MenuPlace::tray);
        tray = std::make_unique<QSystemTrayIcon>(icon);
        tray->setContextMenu(&menu);
        tray->setToolTip(toolTip);
        // The host shows the context menu itself. A click on the icon never pops a menu of our
        // own: on Wayland such a popup has no grab to attach to and fails.
        tray->setVisible(visible);
    }

    // A small window of its own size, with the menu's rows: it floats where the compositor
    // tiles (a fixed size) and does not take the focus from the app in front when it appears.
    void makeFallback() {
        static const bool accessible = [] {
            QAccessible::installFactory(menuWindowAccessible);
            return true;
        }();
        (void)accessible;
        renderer.drawFor(appkit::MenuPlace::window);
        fallback = std::make_unique<QWidget>();
        fallback->setObjectName(kMenuWindowName);
        fallback->setWindowTitle("Quendra");
        fallback->setWindowIcon(icon);
        fallback->setToolTip(toolTip);
        fallback->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(fallback.get());
        layout->setContentsMargins(0, 0, 0, 0);
        fallbackRows = std::make_unique<MenuRows>(menu, *fallback);
        layout->addWidget(fallbackRows->rows());
        std::function<void()> giveFocusBack = keepFocus ? keepFocus() : nullptr;
        const bool wayland = QGuiApplication::platformName() != "xcb";
        // A Wayland compositor gives a new window the focus all the same (sway, mutter, KWin).
        // Where nothing can give it back (mutter, KWin), the window comes minimized, so the field
        // never loses the focus, and the notice says where the menu is.
        if (wayland && !giveFocusBack && visible) {
            fallback->showMinimized();
            const MenuWindowNotice notice = minimizedMenuNotice(currentDesktop());
            if (report) report("status item: " + notice.title + ". " + notice.body);
            if (notify) notify(notice.title, notice.body);
            return;
        }
        fallback->setVisible(visible);
        // Where the focus can be given back (sway), it is; X11's window managers honour the wish.
        if (wayland)
            QTimer::singleShot(kFocusCheckMilliseconds, fallback.get(),
                               [this, window = fallback.get(), giveFocusBack = std::move(giveFocusBack)] {
                                   settleMenuWindowFocus(*window, giveFocusBack, report, notify);
                               });
    }

    // Moves the item into a tray that appeared after the start: the window goes. A watcher's
    // host may register a moment after the watcher's name: asked again for a few seconds.
    void trayAppeared(int attempt) {
        if (tray) return;
        if (!statusNotifierHostRegistered()) {
            if (attempt < 20 && watcher)
                QTimer::singleShot(250, watcher.get(), [this, attempt] { trayAppeared(attempt + 1); });
            return;
        }
        makeTray();
        fallbackRows.reset();
        fallback.reset();
        watcher.release()->deleteLater();  // its signal may be what runs this
        if (report) report("status item: a system tray appeared; the menu is in the tray now");
    }

    void watchForTray() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        watcher = std::make_unique<QDBusServiceWatcher>(watcherName, bus, QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceRegistered, watcher.get(),
                         [this] { trayAppeared(0); });
    }
};

QtStatusItem::QtStatusItem(Reporter report, FocusKeeper keepFocus, Notifier notify)
    : impl_(std::make_unique<Impl>(std::move(report), std::move(keepFocus), std::move(notify))) {
    // On X11 Qt's tray also finds an XEmbed tray, which it is asked for when no host is on D-Bus.
    const bool x11 = QGuiApplication::platformName() == "xcb";
    if (statusNotifierHostRegistered() || (x11 && QSystemTrayIcon::isSystemTrayAvailable())) {
        impl_->makeTray();
        return;
    }
    if (!noTrayReported.exchange(true) && impl_->report) impl_->report(noTrayMessage(currentDesktop()));
    impl_->makeFallback();
    if (!x11) impl_->watchForTray();
}

QtStatusItem::~QtStatusItem() = default;

void QtStatusItem::setImage(const appkit::Image& image) {
    impl_->icon = trayIconFor(image);
    if (impl_->tray) impl_->tray->setIcon(impl_->icon);
    if (impl_->fallback) impl_->fallback->setWindowIcon(impl_->icon);
}

void QtStatusItem::setToolTip(const std::string& toolTip) {
    impl_->toolTip = QString::fromStdString(toolTip);
    if (impl_->tray) impl_->tray->setToolTip(impl_->toolTip);
    if (impl_->fallback) impl_->fallback->setToolTip(impl_->toolTip);
}

void QtStatusItem::setMenu(std::shared_ptr<appkit::Menu> menu) { impl_->renderer.show(std::move(menu)); }

void QtStatusItem::setVisible(bool visible) {
    impl_->visible = visible;
    if (impl_->tray) impl_->tray->setVisible(visible);
    if (impl_->fallback) impl_->fallback->setVisible(visible);
}

bool QtStatusItem::inTray() const { return impl_->tray != nullptr; }

QMenu& QtStatusItem::menuWidget() { return impl_->menu; }

QWidget* QtStatusItem::fallbackWindow() const { return impl_->fallback.get(); }

std::shared_ptr<appkit::StatusItem> QtStatusBar::makeStatusItem() {
    return std::make_shared<QtStatusItem>(report_, keepFocus_, notify_);
}

}  // namespace qtdesktop
