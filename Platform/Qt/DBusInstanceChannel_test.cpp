/*
 * Runs the channel against a real session bus, with child processes in the part of the other
 * start: dbus-send calls the exported method and a small Python script holds the name. The channel
 * under test lives in this process, so the waits have to let the main loop serve the calls while a
 * child runs. Covered are delivery and the sender's process id, the limits on one call, a caller
 * of another user, and claiming a name that is taken and later released.
 */
#include "Platform/Qt/DBusInstanceChannel.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <unistd.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::waitUntil;

TEST(DBusInstanceChannel, TheRunningInstanceOwnsTheNameAndReceivesWhatALaterStartSends) {
    SKIP_WITHOUT_DESKTOP();
    std::vector<std::vector<std::string>> received;
    std::optional<int32_t> sender;
    {
        // Lives in an inner scope so that its destructor has run before the last check asks the
        // bus whether the name is free.
        DBusInstanceChannel channel(nullptr);
        channel.onArguments([&](const std::vector<std::string>& arguments, std::optional<int32_t> from) {
            received.push_back(arguments);
            sender = from;
        });
        ASSERT_TRUE(channel.claim());
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // The owner must be this process's own unique connection name, which shows that claim()
        // really took the name and did not just answer true for lack of a bus.
        EXPECT_EQ(bus->serviceOwner(DBusInstanceChannel::serviceName).value(),
                  QDBusConnection::sessionBus().baseService());

        // Another process on the same bus, as a later start is.
        QProcess later;
        // With --print-reply dbus-send waits for the answer and exits non-zero on an error reply,
        // so its exit code tells whether the call was accepted.
        later.start("dbus-send", {"--session", "--print-reply", "--dest=app.quendra.Quendra", "/app/quendra/Quendra",
                                  "app.quendra.Quendra.Instance.HandleArguments",
                                  "array:string:/usr/bin/quendra,quendra://toggle"});
        ASSERT_TRUE(later.waitForStarted());
        // Read while the child still runs: QProcess gives 0 as the process id once it has ended.
        const int32_t laterProcess = int32_t(later.processId());
        ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 10));
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        // The handler runs from a task posted during the call, so the child may have its reply and
        // be gone before the arguments arrive. Hence a second wait.
        EXPECT_TRUE(waitUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"/usr/bin/quendra", "quendra://toggle"}}));
        EXPECT_EQ(sender, laterProcess);  // the bus names the caller's process
    }
    // Given up with the channel, so the next start becomes the running one.
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(DBusInstanceChannel::serviceName).value());
}

// A call may carry any number of arguments of any length: the handler gets the first 64 of at
// most 4 KiB, and one report line tells what was refused.
TEST(DBusInstanceChannel, OneCallHandsOverAtMost64ArgumentsOfAtMost4KiB) {
    SKIP_WITHOUT_DESKTOP();
    std::vector<std::vector<std::string>> received;
    std::vector<std::string> reports;
    DBusInstanceChannel channel([&](const std::string& line) { reports.push_back(line); });
    channel.onArguments([&](const std::vector<std::string>& arguments, std::optional<int32_t>) {
        received.push_back(arguments);
    });
    ASSERT_TRUE(channel.claim());
    // The first argument is exactly at the byte limit and the second one byte over, so both sides
    // of the comparison are tried.
    std::string list = std::string(4096, 'a') + "," + std::string(4097, 'b');
    for (int i = 0; i < 100; ++i) list += ",quendra://link" + std::to_string(i);
    QProcess later;
    later.start("dbus-send", {"--session", "--print-reply", "--dest=app.quendra.Quendra", "/app/quendra/Quendra",
                              "app.quendra.Quendra.Instance.HandleArguments", QString::fromStdString("array:string:" + list)});
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 10));
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    // The 4096-byte argument takes the first place, the 4097-byte one none, and link0 to link62
    // fill the other 63. Refused are the long one and link63 to link99, 1 + 37 = 38 of 102.
    ASSERT_EQ(received[0].size(), 64u);
    EXPECT_EQ(received[0][0], std::string(4096, 'a'));
    EXPECT_EQ(received[0][1], "quendra://link0");
    EXPECT_EQ(received[0][63], "quendra://link62");
    EXPECT_EQ(reports, std::vector<std::string>{"single instance: refused 38 of 102 handed arguments (at most 64 of "
                                                "at most 4096 bytes each)"});
}

TEST(DBusInstanceChannel, AnotherUsersStartNeverReachesTheRunningInstance) {
    SKIP_WITHOUT_DESKTOP();
    // setpriv can change to another user id only with root's rights, so the test is skipped for an
    // ordinary user.
    if (geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
    std::vector<std::vector<std::string>> received;
    DBusInstanceChannel channel(nullptr);
    channel.onArguments([&](const std::vector<std::string>& arguments, std::optional<int32_t>) {
        received.push_back(arguments);
    });
    ASSERT_TRUE(channel.claim());
    // The same call as a later start's, made as the user nobody on this session's bus.
    QProcess stranger;
    stranger.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "dbus-send", "--session",
                               "--print-reply", "--dest=app.quendra.Quendra", "/app/quendra/Quendra",
                               "app.quendra.Quendra.Instance.HandleArguments", "array:string:quendra,quendra://stop"});
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QProcess::NotRunning; }, 10));
    EXPECT_NE(stranger.exitCode(), 0);
    // Refused by the bus itself, which lets only its own user connect.
    EXPECT_TRUE(stranger.readAllStandardError().contains("Failed to open connection"));
    // The condition never holds; the wait just gives a stray delivery 0.3 s to show up before the
    // list is checked for being empty.
    waitUntil([] { return false; }, 0.3);
    EXPECT_TRUE(received.empty());
}

TEST(DBusInstanceChannel, ALaterStartFindsTheNameTakenAndReachesNoOneOnceItIsGone) {
    SKIP_WITHOUT_DESKTOP();
    // The name held by another process.
    QProcess holder;
    // The script prints only after asking for the name, and flushes, so reading "held" means the
    // request is done. It then blocks on its standard input, which keeps the name taken until the
    // test closes that channel.
    holder.start("/usr/bin/python3",
                 {"-c",
                  "import dbus, sys, time\n"
                  "bus = dbus.SessionBus()\n"
                  "bus.request_name('app.quendra.Quendra', dbus.bus.NAME_FLAG_DO_NOT_QUEUE)\n"
                  "print('held', flush=True)\n"
                  "sys.stdin.read()\n"});
    // Also stops waiting if the script ends early, for instance because Python's dbus module is
    // missing; the next check then shows its error output.
    ASSERT_TRUE(waitUntil([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 10));
    ASSERT_EQ(holder.readLine().trimmed(), "held") << holder.readAllStandardError().toStdString();
    DBusInstanceChannel later(nullptr);
    EXPECT_FALSE(later.claim());
    // End of input lets the script exit, and the bus releases a name when its owner's connection
    // closes.
    holder.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return holder.state() == QProcess::NotRunning; }, 10));
    EXPECT_FALSE(later.sendToRunningInstance({"quendra", "quendra://start"}));
    // The same object claims again after its failed try, which works only if that try left no
    // object registered at the path.
    EXPECT_TRUE(later.claim());
}

}  // namespace
}  // namespace qtdesktop
