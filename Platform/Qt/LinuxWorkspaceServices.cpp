/*
 * Starts xdg-open and other programs from argument lists, asks the file manager on the session bus
 * to show files, reads process names and icons, and turns logind's sleep signal into a wake
 * notification. Showing files falls back to openWithDesktop on their folder when there is no bus
 * or the call fails. The free functions keep no state of their own between calls.
 * LogindWakeWatcher does: its receiver and the result of subscribing live from the constructor to
 * the destructor, which ends the subscription.
 */
#include "Platform/Qt/LinuxWorkspaceServices.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUrl>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>

#include <fstream>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/DBusSignalReceiver.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Qt/QtImages.hpp"

namespace qtdesktop {
namespace {

constexpr int showItemsTimeoutMilliseconds = 5000;
const char* const logind = "org.freedesktop.login1";
const char* const logindPath = "/org/freedesktop/login1";
const char* const logindManager = "org.freedesktop.login1.Manager";

}  // namespace

bool openWithDesktop(const std::string& urlOrPath) {
    if (urlOrPath.empty()) return false;
    // xdg-open refuses anything starting with "-" as an unknown option: such a name is a
    // relative path, so it goes as one.
    const std::string argument = urlOrPath.front() == '-' ? "./" + urlOrPath : urlOrPath;
    // True means only that xdg-open started; whether it then opened anything is not known here.
    return QProcess::startDetached("xdg-open", {QString::fromStdString(argument)});
}

void openPageWithDesktop(const std::string& url, std::function<void()> failed) {
    // Unlike openWithDesktop, a leading "-" is refused here instead of being made a relative path.
    // In this case `failed` runs before the function returns.
    if (url.empty() || url.front() == '-') {
        if (failed) failed();
        return;
    }
    // The application object owns the process until one of the handlers below deletes it.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram("xdg-open");
    opener->setArguments({QString::fromStdString(url)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers need the one callback, so they share it; it may be empty, hence the check
    // before each call.
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(opener, &QProcess::finished, opener, [opener, report](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && *report) (*report)();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, report](QProcess::ProcessError error) {
        // A crash is also followed by finished, which reports it; acting on it here too would run
        // `failed` twice. A program that could not start never reaches finished, so that case
        // belongs here.
        if (error != QProcess::FailedToStart) return;
        if (*report) (*report)();
        opener->deleteLater();
    });
    // Started after both handlers are connected, so a failure during the start itself is still
    // heard.
    opener->start();
}

bool showItemsInFileManager(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return false;
    QStringList uris;
    for (const std::filesystem::path& file : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    // The fallback opens the first file's folder only, even when the files lie in several. The
    // lambda below keeps its own copy, as `files` may be gone when the answer comes.
    const std::string folder = files.front().parent_path().string();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openWithDesktop(folder);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Asked without waiting: a file manager that hangs costs the main loop nothing; one that
    // fails, is missing or has not answered within the bound has the folder go to xdg-open.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError()) openWithDesktop(folder);
    });
    // True says the question was sent; a later failure is handled in the callback above and does
    // not reach the caller.
    return true;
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
    // getline drops the newline that ends comm. For a process that is gone the file does not open,
    // the read fails and the answer is none. Linux cuts comm to 15 characters, so a longer program
    // name comes back shortened.
    if (!std::getline(in, name) || name.empty()) return std::nullopt;
    return name;
}

std::optional<appkit::Image> desktopFileIcon(DesktopFileIds& desktopFiles, const std::optional<std::string>& id,
                                             int pixels) {
    const std::optional<std::string> icon = id ? desktopFiles.iconName(*id) : std::nullopt;
    if (!icon) return std::nullopt;
    const QString name = QString::fromStdString(*icon);
    // The leading slash decides: "/opt/editor.png" is loaded as a file, "gedit" is looked up in
    // the icon theme.
    return imageOf(name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name), pixels);
}

struct LogindWakeWatcher::Impl {
    SleepSignals receiver;
    bool watching = false;
};

LogindWakeWatcher::LogindWakeWatcher(foundation::NotificationCenter& center,
                                     std::function<void(const std::string&)> report)
    : impl_(std::make_unique<Impl>()) {
    // logind sends true before sleeping and false after waking, so only false is posted. `center`
    // is held by reference and must outlive the watcher.
    impl_->receiver.prepareForSleep = [&center](bool sleeping) {
        if (!sleeping) center.post(appkit::workspaceDidWakeNotification);
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        impl_->watching = bus.connect(logind, logindPath, logindManager, "PrepareForSleep", &impl_->receiver,
                                      SLOT(onPrepareForSleep(bool)));
    // Subscribing to a signal can succeed while nobody owns the name, so the bus is asked
    // separately whether logind is there. Its absence is reported but leaves `watching` true.
    const bool present = impl_->watching && bus.interface() && bus.interface()->isServiceRegistered(logind).value();
    if (!present && report)
        report("workspace: logind is not on the system bus" +
               (bus.lastError().isValid() ? " (" + bus.lastError().message().toStdString() + ")" : std::string()) +
               "; waking from sleep goes unnoticed");
}

LogindWakeWatcher::~LogindWakeWatcher() {
    // The arguments must match those of the subscription. The receiver is still alive here, since
    // impl_ is destroyed after this body.
    if (impl_->watching)
        QDBusConnection::systemBus().disconnect(logind, logindPath, logindManager, "PrepareForSleep", &impl_->receiver,
                                                SLOT(onPrepareForSleep(bool)));
}

bool LogindWakeWatcher::isWatching() const { return impl_->watching; }

}  // namespace qtdesktop
