#include "Platform/Qt/DBusNotifications.hpp"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

using testing::callAndWait;
using testing::mockCalls;
using testing::waitUntil;

const QString server = "org.freedesktop.Notifications";
const QString serverPath = "/org/freedesktop/Notifications";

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
        auto id = notifications.post(c.notice);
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
    auto id = notifications.post({"Update available", "Version 2 is ready.", {"Install", "Later"}});
    ASSERT_TRUE(id.has_value());

    clickAction(*id + 1000, "0");  // not ours
    clickAction(*id, "default");   // a click on the notice itself, not a button
    clickAction(*id, "1");
    EXPECT_TRUE(waitUntil([&] { return !clicks.empty(); }));
    waitUntil([] { return false; }, 0.2);  // time for any stray delivery
    EXPECT_EQ(clicks, (std::vector<std::pair<uint32_t, size_t>>{{*id, 1}}));
}

}  // namespace
}  // namespace qtdesktop
