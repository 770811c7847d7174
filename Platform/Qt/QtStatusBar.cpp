#include "Platform/Qt/QtStatusBar.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>

#include "Platform/Qt/QtImages.hpp"
#include "Platform/Qt/QtMenuRenderer.hpp"

namespace qtdesktop {
namespace {

// Said once per process, however many items find no tray.
std::atomic<bool> noTrayReported{false};

}  // namespace

std::string noTrayMessage() {
    return "status item: no system tray on this desktop (no StatusNotifierWatcher on the session bus and no "
           "X11 tray); the menu is in the Quendra window instead. On GNOME, install and enable the AppIndicator "
           "extension (gnome-shell-extension-appindicator).";
}

struct QtStatusItem::Impl {
    Impl() : renderer(menu) {}
    QMenu menu;
    QtMenuRenderer renderer;
    QSystemTrayIcon tray;
    std::unique_ptr<QWidget> fallback;
    QPushButton* fallbackButton = nullptr;
    bool inTray = false;
    bool visible = true;

    void makeFallback() {
        fallback = std::make_unique<QWidget>();
        fallback->setWindowTitle("Quendra");
        auto* layout = new QVBoxLayout(fallback.get());
        auto* status = new QLabel(QString::fromStdString(noTrayMessage()));
        status->setObjectName("statusLine");
        status->setWordWrap(true);
        layout->addWidget(status);
        fallbackButton = new QPushButton("Menu");
        fallbackButton->setMenu(&menu);
        layout->addWidget(fallbackButton);
        fallback->resize(420, 140);
    }
};

QtStatusItem::QtStatusItem(Reporter report) : impl_(std::make_unique<Impl>()) {
    impl_->tray.setIcon(applicationIcon());
    impl_->tray.setContextMenu(&impl_->menu);
    impl_->inTray = QSystemTrayIcon::isSystemTrayAvailable();
    if (impl_->inTray) {
        // The host shows the context menu itself. A click on the icon never pops a menu of our
        // own: on Wayland such a popup has no grab to attach to and fails.
        impl_->tray.show();
        return;
    }
    if (!noTrayReported.exchange(true) && report) report(noTrayMessage());
    impl_->makeFallback();
    impl_->fallback->setWindowIcon(applicationIcon());
    impl_->fallback->show();
}

QtStatusItem::~QtStatusItem() = default;

void QtStatusItem::setImage(const appkit::Image& image) {
    QIcon icon = iconFor(image);
    impl_->tray.setIcon(icon);
    if (impl_->fallback) impl_->fallback->setWindowIcon(icon);
}

void QtStatusItem::setToolTip(const std::string& toolTip) {
    impl_->tray.setToolTip(QString::fromStdString(toolTip));
    if (impl_->fallback) impl_->fallback->setToolTip(QString::fromStdString(toolTip));
}

void QtStatusItem::setMenu(std::shared_ptr<appkit::Menu> menu) { impl_->renderer.show(std::move(menu)); }

void QtStatusItem::setVisible(bool visible) {
    impl_->visible = visible;
    if (impl_->inTray)
        impl_->tray.setVisible(visible);
    else
        impl_->fallback->setVisible(visible);
}

bool QtStatusItem::inTray() const { return impl_->inTray; }

QMenu& QtStatusItem::menuWidget() { return impl_->menu; }

QWidget* QtStatusItem::fallbackWindow() const { return impl_->fallback.get(); }

std::shared_ptr<appkit::StatusItem> QtStatusBar::makeStatusItem() { return std::make_shared<QtStatusItem>(report_); }

}  // namespace qtdesktop
