// Key posting through a fake RemoteDesktop portal that answers as the real one does: the chord
// arrives as keysyms with every modifier released, and nothing is posted before or without the
// desktop's consent.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Wayland/PortalKeyPoster.hpp"
#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;

std::vector<std::pair<int, uint>> postedKeysyms() {
    std::vector<std::pair<int, uint>> posted;
    for (const auto& call : qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop",
                                                          "/org/freedesktop/portal/desktop", "NotifyKeyboardKeysym"))
        posted.emplace_back(call.value(2).toInt(), call.value(3).toUInt());
    return posted;
}

TEST(PortalKeyPosterWithFakePortal, WithoutAVirtualKeyboardTheChordGoesThroughThePortalWhole) {
    SKIP_WITHOUT_WESTON();
    testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    const SessionFindings findings = probeSession({.waylandDisplay = testing::westonDisplay()});
    const BackendChoice choice = chooseBackends(findings);
    ASSERT_EQ(choice.posting, PostingBackend::remoteDesktopPortal);
    auto services = makeWaylandDesktopServices(testing::westonDisplay());
    ASSERT_TRUE(services.keyboard) << services.problem;
    std::vector<std::string> log;
    addChosenServices(services, choice, false, foundation::RunLoop::main(),
                      [&](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(services.portalPoster && services.shortcut);
    EXPECT_FALSE(services.keyboard->canPostEvents());  // not before the desktop allowed it
    ASSERT_TRUE(waitUntil([&] { return services.keyboard->canPostEvents(); }));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "posting: asking the desktop to allow key posting (RemoteDesktop portal, once per session)",
                       "posting: the desktop allowed key posting (RemoteDesktop portal)"}));
    ASSERT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    ASSERT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, false, appkit::ModifierFlag::command));
    const std::vector<std::pair<int, uint>> expected{
        {XKB_KEY_Control_L, 1}, {XKB_KEY_v, 1}, {XKB_KEY_v, 0}, {XKB_KEY_Control_L, 0}};
    ASSERT_TRUE(waitUntil([&] { return postedKeysyms().size() >= expected.size(); }));
    EXPECT_EQ(postedKeysyms(), expected);
}

TEST(PortalKeyPosterWithFakePortal, ARefusalIsLoggedAndNothingIsPosted) {
    SKIP_WITHOUT_DESKTOP();
    testing::FakePortal portal(R"({"start_response": 1})");
    ASSERT_TRUE(portal.started());
    std::vector<std::string> log;
    PortalKeyPoster poster([&](const std::string& line) { log.push_back(line); });
    poster.start();
    ASSERT_TRUE(waitUntil([&] { return log.size() >= 2; }));
    EXPECT_EQ(log[1], "posting: RemoteDesktop portal unavailable: not allowed: the user cancelled the desktop's "
                      "dialog; the dictation stays on the clipboard");
    EXPECT_FALSE(poster.ready());
    EXPECT_FALSE(poster.postChord({"v", appkit::ChordModifier::control}));
    foundation::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(postedKeysyms().empty());
}

}  // namespace
}  // namespace waylanddesktop
