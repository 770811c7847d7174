// Key posting through a fake RemoteDesktop portal that answers as the real one does: the desktop
// is asked at the first key, not before; a chord arrives as keysyms with every modifier
// released; where no clipboard reaches other apps the text itself is typed, one keysym per
// character; nothing is posted without the desktop's consent; a session the portal lets keep
// comes back with its restore token.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Wayland/PortalKeyPoster.hpp"
#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;
using Typing = appkit::TypingOutcome::Case;

std::vector<QVariantList> portalCalls(const char* method) {
    return qtdesktop::testing::mockCalls("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", method);
}

// A call's a{sv} options as the mock reports them.
QVariantMap optionsOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

std::vector<std::pair<int, uint>> postedKeysyms() {
    std::vector<std::pair<int, uint>> posted;
    for (const auto& call : portalCalls("NotifyKeyboardKeysym"))
        posted.emplace_back(call.value(2).toInt(), call.value(3).toUInt());
    return posted;
}

// The keysyms of a key press and release each.
std::vector<std::pair<int, uint>> tapped(std::initializer_list<int> keysyms) {
    std::vector<std::pair<int, uint>> taps;
    for (int keysym : keysyms) taps.insert(taps.end(), {{keysym, 1}, {keysym, 0}});
    return taps;
}

// Weston's services (no virtual keyboard, no data-control) with the fake portal's poster.
struct WestonWithPortal {
    explicit WestonWithPortal(const QString& parameters = "{}") : portal(parameters) {
        if (!portal.started()) return;
        const SessionFindings findings = probeSession({.waylandDisplay = testing::westonDisplay()});
        choice = chooseBackends(findings);
        services = makeWaylandDesktopServices(testing::westonDisplay());
        if (!services.keyboard) return;
        addChosenServices(services, choice, false, foundation::RunLoop::main(),
                          [this](const std::string& line) { log.push_back(line); },
                          {findings.remoteDesktopPortal.value_or(1), {}, {}});
    }
    appkit::TypingOutcome type(const std::string& text) {
        std::optional<appkit::TypingOutcome> outcome;
        services.keyboard->typeText(text, [&](const appkit::TypingOutcome& done) { outcome = done; });
        waitUntil([&] { return outcome.has_value(); });
        return outcome.value_or(appkit::TypingOutcome{});
    }
    testing::FakePortal portal;
    BackendChoice choice;
    WaylandDesktopServices services;
    std::vector<std::string> log;
};

TEST(PortalKeyPosterWithFakePortal, TheDesktopIsAskedAtTheFirstKeyAndThenTypesTheTextAsKeysyms) {
    SKIP_WITHOUT_WESTON();
    WestonWithPortal weston;
    ASSERT_TRUE(weston.portal.started());
    ASSERT_EQ(weston.choice.posting, PostingBackend::remoteDesktopPortal);
    ASSERT_TRUE(weston.services.keyboard) << weston.services.problem;
    auto& keyboard = *weston.services.keyboard;
    // Nothing is asked at start.
    foundation::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(weston.log.empty());
    EXPECT_TRUE(portalCalls("CreateSession").empty());
    EXPECT_TRUE(keyboard.canPostEvents());
    ASSERT_TRUE(keyboard.typesText());  // no data-control: the text is typed, not pasted

    const appkit::TypingOutcome typed = weston.type("Hi é\n");
    EXPECT_EQ(typed.value, Typing::typed) << typed.reason;
    EXPECT_EQ(weston.log, (std::vector<std::string>{
                              "posting: asking the desktop to allow key posting (RemoteDesktop portal)",
                              "posting: the desktop allowed key posting (RemoteDesktop portal)"}));
    // A key that types nothing first, so the compositor's new keyboard exists before the text.
    const auto expected = tapped({XKB_KEY_Shift_L, XKB_KEY_H, XKB_KEY_i, XKB_KEY_space, XKB_KEY_eacute, XKB_KEY_Return});
    ASSERT_TRUE(waitUntil([&] { return postedKeysyms().size() >= expected.size(); }));
    EXPECT_EQ(postedKeysyms(), expected);
    // The probe found version 2, which keeps a session between runs when asked.
    ASSERT_EQ(portalCalls("SelectDevices").size(), 1u);
    EXPECT_EQ(optionsOf(portalCalls("SelectDevices")[0].value(1)).value("persist_mode").toUInt(), 2u);
}

TEST(PortalKeyPosterWithFakePortal, AChordWaitsForTheDesktopsAnswerAndComesWhole) {
    SKIP_WITHOUT_WESTON();
    WestonWithPortal weston;
    ASSERT_TRUE(weston.portal.started() && weston.services.keyboard);
    auto& keyboard = *weston.services.keyboard;
    // The first chord asks; it is not posted before the answer.
    EXPECT_FALSE(keyboard.postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    ASSERT_TRUE(waitUntil([&] { return weston.services.portalPoster->ready(); }));
    ASSERT_TRUE(waitUntil([&] { return postedKeysyms().size() == 2; }));  // the Shift that wakes the keyboard
    ASSERT_TRUE(keyboard.postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    ASSERT_TRUE(keyboard.postKey(std::nullopt, appkit::KeyCode::v, false, appkit::ModifierFlag::command));
    std::vector<std::pair<int, uint>> expected = tapped({XKB_KEY_Shift_L});
    for (auto key : std::vector<std::pair<int, uint>>{
             {XKB_KEY_Control_L, 1}, {XKB_KEY_v, 1}, {XKB_KEY_v, 0}, {XKB_KEY_Control_L, 0}})
        expected.push_back(key);
    ASSERT_TRUE(waitUntil([&] { return postedKeysyms().size() >= expected.size(); }));
    EXPECT_EQ(postedKeysyms(), expected);
}

// The keys of a chord go one at a time, each once the portal answered the one before: a quit
// between them (its Control sent, the rest waiting) releases what was pressed and sends no more.
TEST(PortalKeyPosterWithFakePortal, AQuitHalfwayThroughAChordLeavesNoKeyDown) {
    SKIP_WITHOUT_WESTON();
    WestonWithPortal weston;
    ASSERT_TRUE(weston.portal.started() && weston.services.keyboard);
    auto& keyboard = *weston.services.keyboard;
    EXPECT_FALSE(keyboard.postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    ASSERT_TRUE(waitUntil([&] { return weston.services.portalPoster->ready(); }));
    ASSERT_TRUE(waitUntil([&] { return postedKeysyms().size() == 2; }));  // the Shift that wakes the keyboard
    ASSERT_TRUE(keyboard.postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    weston.services.portalPoster->releaseKeys();  // the quit, before the portal answered the Control
    foundation::RunLoop::main().runFor(0.3);
    std::vector<std::pair<int, uint>> expected = tapped({XKB_KEY_Shift_L, XKB_KEY_Control_L});
    EXPECT_EQ(postedKeysyms(), expected);
}

TEST(PortalKeyPosterWithFakePortal, ARefusalIsToldTypesNothingAndTheNextNeedAsksAgain) {
    SKIP_WITHOUT_WESTON();
    WestonWithPortal weston(R"({"start_response": 1})");
    ASSERT_TRUE(weston.portal.started() && weston.services.keyboard);
    const appkit::TypingOutcome refused = weston.type("hello");
    EXPECT_EQ(refused.value, Typing::notAllowed);
    EXPECT_EQ(refused.reason, "not allowed: the user cancelled the desktop's dialog");
    EXPECT_EQ(weston.log.back(), "posting: RemoteDesktop portal unavailable: not allowed: the user cancelled the "
                                 "desktop's dialog; the dictation is not typed (the next one asks again)");
    EXPECT_EQ(weston.type("again").value, Typing::notAllowed);
    EXPECT_EQ(portalCalls("CreateSession").size(), 2u);
    foundation::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(postedKeysyms().empty());
}

TEST(PortalKeyPosterWithFakePortal, APortalThatKeepsSessionsGivesATokenTheNextRunResumesWith) {
    SKIP_WITHOUT_DESKTOP();
    testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    std::vector<std::string> kept, log;
    auto logger = [&](const std::string& line) { log.push_back(line); };
    {
        PortalKeyPoster first(logger, {2, {}, [&](const std::string& token) { kept.push_back(token); }});
        first.start();
        ASSERT_TRUE(waitUntil([&] { return first.ready(); }));
    }
    EXPECT_EQ(kept, std::vector<std::string>{"restore-token-1"});
    PortalKeyPoster later(logger, {2, kept.front(), [&](const std::string& token) { kept.push_back(token); }});
    later.start();
    ASSERT_TRUE(waitUntil([&] { return later.ready(); }));
    const auto selections = portalCalls("SelectDevices");
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(optionsOf(selections[0].value(1)).value("persist_mode").toUInt(), 2u);
    EXPECT_FALSE(optionsOf(selections[0].value(1)).contains("restore_token"));
    EXPECT_EQ(optionsOf(selections[1].value(1)).value("restore_token").toString(), "restore-token-1");
    EXPECT_EQ(kept.size(), 1u);  // the same token again is not kept twice
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "posting: resuming the key posting the desktop allowed before (RemoteDesktop portal)"),
              log.end());
}

}  // namespace
}  // namespace waylanddesktop
