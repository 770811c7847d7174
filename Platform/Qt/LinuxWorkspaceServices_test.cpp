#include "Platform/Qt/LinuxWorkspaceServices.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

// Sets environment variables while the object lives.
class Environment {
public:
    void set(const char* name, const QString& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.toLocal8Bit().constData(), 1);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LinuxWorkspaceServices, OpeningHandsTheExactTextToXdgOpenWithoutAShell) {
    SKIP_WITHOUT_DESKTOP();
    QTemporaryDir scratch;
    // xdg-open without a desktop environment and with no handler of its own gives web links to
    // $BROWSER: a recorder here.
    const QString recorder = scratch.filePath("browser");
    const QString received = scratch.filePath("received");
    {
        QFile script(recorder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received + ".part' && mv '" + received + ".part' '" +
                      received + "'\n")
                         .toUtf8());
    }
    QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Environment environment;
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        environment.set(name, scratch.filePath(name));
    environment.set("XDG_CURRENT_DESKTOP", "");
    environment.set("BROWSER", recorder);

    const std::string link = "https://quendra.app/help?topic=links&x=$(touch pwned);`id`";
    ASSERT_TRUE(openWithDesktop(link));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(received); }, 10));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), link + "\n");
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(openWithDesktop(""));
}

TEST(LinuxWorkspaceServices, LogindWakingIsPostedAsTheWorkspacesWakeNotification) {
    SKIP_WITHOUT_DESKTOP();
    foundation::NotificationCenter center;
    int wakes = 0;
    auto token = center.addObserver(appkit::workspaceDidWakeNotification, [&](const auto&) { ++wakes; });
    std::vector<std::string> reports;
    LogindWakeWatcher watcher(center, [&](const std::string& message) { reports.push_back(message); });
    ASSERT_TRUE(watcher.isWatching());
    EXPECT_TRUE(reports.empty());

    auto prepareForSleep = [](bool sleeping) {
        testing::emitFromMock(QDBusConnection::SystemBus, "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "PrepareForSleep", "b", {sleeping});
    };
    prepareForSleep(true);
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(wakes, 0);  // going to sleep is not waking
    prepareForSleep(false);
    EXPECT_TRUE(waitUntil([&] { return wakes == 1; }));
    prepareForSleep(true);
    prepareForSleep(false);
    EXPECT_TRUE(waitUntil([&] { return wakes == 2; }));
}

}  // namespace
}  // namespace qtdesktop
