#include "Platform/Qt/LogindLid.hpp"

#include <QElapsedTimer>

#include "Platform/Foundation/Process.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

#include <gtest/gtest.h>

namespace qtdesktop {
namespace {

using testing::waitUntil;

// The fake logind of scripts/desktop-test has no LidClosed until the test gives it one; a change
// made there is announced as logind announces it, and a read never waits for the answer.
TEST(LogindLid, FollowsLidClosedOnTheSystemBus) {
    SKIP_WITHOUT_DESKTOP();
    auto setLid = [](const char* value) {
        auto result = foundation::runProcess(
            {"/usr/bin/python3", "-c",
             std::string("import dbus; m = dbus.Interface(dbus.SystemBus().get_object('org.freedesktop.login1', "
                         "'/org/freedesktop/login1'), 'org.freedesktop.DBus.Mock'); ") +
                 "m.AddProperty('org.freedesktop.login1.Manager', 'LidClosed', dbus.Boolean(" + value + "))"});
        if (result.exitStatus != 0)  // there already: change it
            result = foundation::runProcess(
                {"/usr/bin/python3", "-c",
                 std::string("import dbus; p = dbus.Interface(dbus.SystemBus().get_object('org.freedesktop.login1', "
                             "'/org/freedesktop/login1'), 'org.freedesktop.DBus.Properties'); ") +
                     "p.Set('org.freedesktop.login1.Manager', 'LidClosed', dbus.Boolean(" + value + "))"});
        return result.exitStatus == 0;
    };
    ASSERT_TRUE(setLid("True"));
    LogindLid lid;
    int changes = 0;
    lid.whenChanged([&] { ++changes; });
    EXPECT_TRUE(waitUntil([&] { return lid.closed() == true; }));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(setLid("False"));
    EXPECT_TRUE(waitUntil([&] { return changes == 2; })) << "the change was not heard";
    EXPECT_EQ(lid.closed(), false);
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(changes, 2) << "an answer that changed nothing was told as a change";
}

// A logind that owns its name but never answers costs the main loop nothing: reads give none
// at once, and the loop keeps turning while each question waits for its bound.
TEST(LogindLid, ALogindThatNeverAnswersDoesNotHoldTheMainLoop) {
    SKIP_WITHOUT_DESKTOP();
    testing::SilentBusService logind("org.freedesktop.login1");
    ASSERT_TRUE(logind.ready()) << logind.why();
    testing::MainLoopGaps gaps;
    QElapsedTimer reading;
    reading.start();
    LogindLid lid(logind.address());
    for (int read = 0; read < 5; ++read) EXPECT_EQ(lid.closed(), std::nullopt);
    EXPECT_LT(reading.elapsed(), 200);
    waitUntil([&] { return lid.closed().has_value(); }, 2.5);  // past two questions' bounds
    EXPECT_EQ(lid.closed(), std::nullopt);
    const qint64 longestGap = gaps.longestMilliseconds();
    RecordProperty("longestMainLoopGapMs", int(longestGap));
    EXPECT_LE(longestGap, 200) << "the main loop stood still for " << longestGap << " ms";
}

}  // namespace
}  // namespace qtdesktop
