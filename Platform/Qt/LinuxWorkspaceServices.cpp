#include "Platform/Qt/LinuxWorkspaceServices.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <fstream>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/DBusSignalReceiver.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Qt/QtImages.hpp"

namespace qtdesktop {
namespace {

const char* const logind = "org.freedesktop.login1";
const char* const logindPath = "/org/freedesktop/login1";
const char* const logindManager = "org.freedesktop.login1.Manager";

}  // namespace

bool openWithDesktop(const std::string& urlOrPath) {
    if (urlOrPath.empty()) return false;
    // xdg-open refuses anything starting with "-" as an unknown option: such a name is a
    // relative path, so it goes as one.
    const std::string argument = urlOrPath.front() == '-' ? "./" + urlOrPath : urlOrPath;
    return QProcess::startDetached("xdg-open", {QString::fromStdString(argument)});
}

bool startDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return false;
    QStringList rest;
    for (size_t index = 1; index < arguments.size(); ++index) rest << QString::fromStdString(arguments[index]);
    return QProcess::startDetached(QString::fromStdString(arguments.front()), rest);
}

std::optional<std::string> processName(int pid, const std::string& procRoot) {
    std::ifstream in(procRoot + "/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(in, name) || name.empty()) return std::nullopt;
    return name;
}

std::optional<appkit::Image> desktopFileIcon(DesktopFileIds& desktopFiles, const std::optional<std::string>& id,
                                             int pixels) {
    const std::optional<std::string> icon = id ? desktopFiles.iconName(*id) : std::nullopt;
    if (!icon) return std::nullopt;
    const QString name = QString::fromStdString(*icon);
    return imageOf(name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name), pixels);
}

struct LogindWakeWatcher::Impl {
    SleepSignals receiver;
    bool watching = false;
};

LogindWakeWatcher::LogindWakeWatcher(foundation::NotificationCenter& center,
                                     std::function<void(const std::string&)> report)
    : impl_(std::make_unique<Impl>()) {
    impl_->receiver.prepareForSleep = [&center](bool sleeping) {
        if (!sleeping) center.post(appkit::workspaceDidWakeNotification);
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        impl_->watching = bus.connect(logind, logindPath, logindManager, "PrepareForSleep", &impl_->receiver,
                                      SLOT(onPrepareForSleep(bool)));
    const bool present = impl_->watching && bus.interface() && bus.interface()->isServiceRegistered(logind).value();
    if (!present && report)
        report("workspace: logind is not on the system bus" +
               (bus.lastError().isValid() ? " (" + bus.lastError().message().toStdString() + ")" : std::string()) +
               "; waking from sleep goes unnoticed");
}

LogindWakeWatcher::~LogindWakeWatcher() {
    if (impl_->watching)
        QDBusConnection::systemBus().disconnect(logind, logindPath, logindManager, "PrepareForSleep", &impl_->receiver,
                                                SLOT(onPrepareForSleep(bool)));
}

bool LogindWakeWatcher::isWatching() const { return impl_->watching; }

}  // namespace qtdesktop
