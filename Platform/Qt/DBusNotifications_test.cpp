#include "Platform/Qt/DBusNotifications.hpp"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::callAndWait;
using testing::mockCalls;
using testing::waitUntil;

const QString server = "org.freedesktop.Notifications";
const QString serverPath = "/org/freedesktop/Notifications";

// Posts the notice and turns the main loop until the server's answer: its id, or none.
std::optional<uint32_t> postAndWait(DBusNotifications& notifications, const appkit::UserNotification& notice) {
    std::optional<std::optional<uint32_t>> answer;
    notifications.post(notice, [&](std::optional<uint32_t> id) { answer = id; });
    waitUntil([&] { return answer.has_value(); }, 30);
    return answer.value_or(std::nullopt);
}

// The fake server sends ActionInvoked as a real one does when a button is clicked.
void clickAction(uint32_t id, const QString& key) {
    testing::emitFromMock(QDBusConnection::SessionBus, server, serverPath, server, "ActionInvoked", "us",
                          {QVariant::fromValue(uint(id)), key});
}

TEST(DBusNotifications, ANoticeReachesTheServerWithTitleBodyButtonsAndNormalUrgency) {
    SKIP_WITHOUT_DESKTOP();
    std::vector<std::string> reports;
    DBusNotifications notifications([&](const std::string& message) { reports.push_back(message); });
    const size_t before = mockCalls(server, serverPath, "Notify").size();

    struct Case {
        appkit::UserNotification notice;
        QStringList actions;
    };
    const std::vector<Case> cases = {
        {{"Dictation saved", "Copied to the clipboard: “hello”", {"Copy Again", "Open History"}},
         {"0", "Copy Again", "1", "Open History"}},
        {{"Model ready", "", {}}, {}},
    };
    for (const auto& c : cases) {
        auto id = postAndWait(notifications, c.notice);
        ASSERT_TRUE(id.has_value()) << c.notice.title;
        EXPECT_GT(*id, 0u);
    }
    auto calls = mockCalls(server, serverPath, "Notify");
    ASSERT_EQ(calls.size(), before + cases.size());
    for (size_t index = 0; index < cases.size(); ++index) {
        const QVariantList& call = calls[before + index];
        ASSERT_EQ(call.size(), 8);  // app, replaces id, icon, summary, body, actions, hints, timeout
        EXPECT_EQ(call[0].toString(), "Quendra");
        EXPECT_EQ(call[1].toUInt(), 0u);
        EXPECT_EQ(call[3].toString().toStdString(), cases[index].notice.title);
        EXPECT_EQ(call[4].toString().toStdString(), cases[index].notice.body);
        EXPECT_EQ(call[5].toStringList(), cases[index].actions);
        const QVariantMap hints = qdbus_cast<QVariantMap>(call[6].value<QDBusArgument>());
        ASSERT_TRUE(hints.contains("urgency"));
        EXPECT_EQ(hints["urgency"].metaType(), QMetaType::fromType<uchar>());  // a byte, as the protocol says
        EXPECT_EQ(hints["urgency"].toInt(), 1);
        EXPECT_EQ(call[7].toInt(), -1);
    }
    EXPECT_TRUE(reports.empty());
}

TEST(DBusNotifications, AClickedButtonOfOurNoticeReachesTheHandlerAndOthersDoNot) {
    SKIP_WITHOUT_DESKTOP();
    DBusNotifications notifications(nullptr);
    std::vector<std::pair<uint32_t, size_t>> clicks;
    notifications.onButton([&](uint32_t id, size_t button) { clicks.emplace_back(id, button); });
    auto id = postAndWait(notifications, {"Update available", "Version 2 is ready.", {"Install", "Later"}});
    ASSERT_TRUE(id.has_value());

    clickAction(*id + 1000, "0");  // not ours
    clickAction(*id, "default");   // a click on the notice itself, not a button
    clickAction(*id, "1");
    EXPECT_TRUE(waitUntil([&] { return !clicks.empty(); }));
    waitUntil([] { return false; }, 0.2);  // time for any stray delivery
    EXPECT_EQ(clicks, (std::vector<std::pair<uint32_t, size_t>>{{*id, 1}}));
}

// A server that owns the name but never answers (on a bus of its own) costs the main loop no
// wait: post() returns at once, the loop keeps turning while the answer is due, and at the
// bound the notice is given up and the missing server reported once.
TEST(DBusNotifications, AServerThatNeverAnswersDoesNotHoldTheMainLoop) {
    SKIP_WITHOUT_DESKTOP();
    testing::SilentBusService server("org.freedesktop.Notifications");
    ASSERT_TRUE(server.ready()) << server.why();

    std::vector<std::string> reports;
    DBusNotifications notifications([&](const std::string& message) { reports.push_back(message); }, server.address());
    testing::MainLoopGaps gaps;
    int answers = 0;
    std::optional<uint32_t> answered = 1;
    QElapsedTimer posting;
    posting.start();
    for (int n = 0; n < 2; ++n)
        notifications.post({"Quendra", "Hello", {}}, [&](std::optional<uint32_t> id) {
            ++answers;
            answered = id;
        });
    EXPECT_LT(posting.elapsed(), 200);
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }, 30));
    const qint64 longestGap = gaps.longestMilliseconds();
    EXPECT_EQ(answered, std::nullopt);
    RecordProperty("longestMainLoopGapMs", int(longestGap));
    EXPECT_LE(longestGap, 200) << "the main loop stood still for " << longestGap << " ms";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("notifications: no notification server answered (", 0), 0u) << reports[0];
}

}  // namespace
}  // namespace qtdesktop
