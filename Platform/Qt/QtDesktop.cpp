/*
 * Builds the Qt backends together in one Impl and hands out references to them, valid as long as
 * the QtDesktop lives. The tray and the notifications share one reporter, and the tray can also
 * post messages through the notifications.
 */
#include "Platform/Qt/QtDesktop.hpp"

#include <QApplication>
#include <cstdlib>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/DBusNotifications.hpp"
#include "Platform/Qt/QtApplication.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Platform/Qt/QtPanels.hpp"
#include "Platform/Qt/QtRunLoopDriver.hpp"
#include "Platform/Qt/QtStatusBar.hpp"

namespace qtdesktop {
namespace {

// A variable set to an empty string counts as unset.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool graphicalSessionAvailable() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

struct QtDesktop::Impl {
    // QApplication keeps references to the argument count and vector: they live here.
    explicit Impl(const std::vector<std::string>& arguments, std::function<void(const std::string&)> reporter)
        : storage(arguments),
          pointers(makePointers(storage)),
          count(static_cast<int>(storage.size())),
          qt(count, pointers.data()),
          driver(foundation::RunLoop::main()),
          statusBar(reporter, [this](const std::string& title, const std::string& body) {
              // notifications is built after statusBar and destroyed before it, so this may run
              // only while both exist.
              notifications.post({title, body, {}});
          }),
          notifications(reporter) {}

    static std::vector<char*> makePointers(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        // The pointers lead into the strings' own buffers, so storage must not change afterwards.
        // Two arguments give three pointers, the last one null, while count stays 2.
        for (auto& text : strings) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // argument storage and the QApplication exist before the backends and outlive them.
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    int count;
    QApplication qt;
    QtRunLoopDriver driver;
    QtApplication application;
    QtStatusBar statusBar;
    QtPanels panels;
    DBusNotifications notifications;
};

QtDesktop::QtDesktop(const std::vector<std::string>& arguments, std::function<void(const std::string&)> report) {
    QApplication::setApplicationName("Quendra");
    QApplication::setOrganizationDomain("quendra.app");
    QGuiApplication::setDesktopFileName("quendra");
    impl_ = std::make_unique<Impl>(arguments, std::move(report));
    // Drawing the icon's pixmaps needs an existing QApplication, so this follows the making of
    // Impl.
    QApplication::setWindowIcon(applicationIcon());
}

QtDesktop::~QtDesktop() = default;

QtApplication& QtDesktop::application() { return impl_->application; }
appkit::StatusBar& QtDesktop::statusBar() { return impl_->statusBar; }
appkit::Panels& QtDesktop::panels() { return impl_->panels; }
appkit::UserNotifications& QtDesktop::notifications() { return impl_->notifications; }
void QtDesktop::keepFocusWith(std::function<std::function<void()>()> keeper) {
    impl_->statusBar.keepFocusWith(std::move(keeper));
}

void QtDesktop::useFloatingPanels(std::shared_ptr<FloatingPanelSource> source) {
    impl_->panels.useFloatingPanels(std::move(source));
}

}  // namespace qtdesktop
