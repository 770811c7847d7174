#include "Platform/Qt/LogindLid.hpp"

#include "Platform/Foundation/Process.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

#include <gtest/gtest.h>

namespace qtdesktop {
namespace {

// The fake logind of scripts/desktop-test has no LidClosed until the test gives it one.
TEST(LogindLid, ReadsLidClosedFromTheSystemBus) {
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
    EXPECT_EQ(logindLidClosed(), true);
    ASSERT_TRUE(setLid("False"));
    EXPECT_EQ(logindLidClosed(), false);
}

}  // namespace
}  // namespace qtdesktop
