// Keys in this application's own windows: the local monitors get them, a window of ours that
// closes while it has the focus gives the keys back to the global monitors, and a posted Ctrl+V
// pastes into a Qt text field, also under a layout without Latin letters.
#include <QApplication>
#include <QLineEdit>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/X11Keyboard.hpp"
#include "Platform/X11/X11Pasteboard.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"

namespace x11desktop {
namespace {

using appkit::Event;
using appkit::EventType;
using qtdesktop::testing::waitUntil;
using testing::runTool;

constexpr appkit::EventMask kKeys = appkit::eventMask(EventType::keyDown) | appkit::eventMask(EventType::keyUp) |
                                    appkit::eventMask(EventType::flagsChanged);

class X11OwnWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DESKTOP();
        field = std::make_unique<QLineEdit>();
        field->setGeometry(400, 300, 300, 40);
        field->show();
        ASSERT_TRUE(waitUntil([&] { return field->windowHandle() && field->windowHandle()->isExposed(); }));
        runTool("xdotool", {"windowfocus", "--sync", QString::number(field->winId())});
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus() && QGuiApplication::applicationState() ==
                                                                   Qt::ApplicationActive; }));
    }
    std::unique_ptr<QLineEdit> field;
};

TEST_F(X11OwnWindowsTest, LocalMonitorsGetTheKeysInOrderMaySwallowThemAndGlobalOnesHearNothing) {
    X11Keyboard keyboard;
    std::vector<Event> first, second, global;
    auto globalToken = keyboard.addGlobalMonitor(kKeys, [&](const Event& event) { global.push_back(event); });
    auto firstToken = keyboard.addLocalMonitor(kKeys, [&](const Event& event) -> std::optional<Event> {
        first.push_back(event);
        if (event.keyCode == 7 && event.type == EventType::keyDown) return std::nullopt;  // x is swallowed
        return event;
    });
    auto secondToken = keyboard.addLocalMonitor(kKeys, [&](const Event& event) -> std::optional<Event> {
        second.push_back(event);
        return event;
    });
    runTool("xdotool", {"key", "a", "key", "x", "keydown", "Shift_R", "keyup", "Shift_R"});
    auto rightShift = [&] {
        std::vector<Event> found;
        for (const Event& event : first)
            if (event.keyCode == 60) found.push_back(event);
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return rightShift().size() == 2; }));
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0].type, EventType::keyDown);
    EXPECT_EQ(first[0].keyCode, 0);
    EXPECT_EQ(first[0].charactersIgnoringModifiers, "a");
    EXPECT_EQ(first[1].type, EventType::keyUp);
    EXPECT_EQ(first[2].keyCode, 7);
    // xdotool also holds Left Shift for the Shift modifier while it sends Right Shift.
    EXPECT_EQ(rightShift()[0].type, EventType::flagsChanged);
    EXPECT_EQ(rightShift()[0].modifierFlags & (appkit::ModifierFlag::shift | 0x04), appkit::ModifierFlag::shift | 0x04);
    EXPECT_EQ(rightShift()[1].modifierFlags & 0x04, 0u);
    EXPECT_EQ(second.size(), first.size() - 1) << "the swallowed x key down went no further";
    EXPECT_EQ(field->text(), "a");
    EXPECT_TRUE(global.empty());
}

// A window that closes itself while it has the focus (the setup's Done button) leaves no window
// of ours able to take keys: the global monitors hear them again.
TEST_F(X11OwnWindowsTest, AFocusedWindowThatClosesItselfGivesTheKeysBackToTheGlobalMonitors) {
    X11Keyboard keyboard;
    std::vector<Event> global;
    auto globalToken = keyboard.addGlobalMonitor(kKeys, [&](const Event& event) { global.push_back(event); });
    field->close();
    ASSERT_TRUE(waitUntil([&] { return !field->isVisible(); }));
    waitUntil([] { return false; }, 0.2);
    runTool("xdotool", {"key", "F12"});
    EXPECT_TRUE(waitUntil([&] { return global.size() == 2; })) << global.size() << " events";
}

// The X server's keyboard layout set for a test and put back afterwards.
struct KeyboardLayout {
    explicit KeyboardLayout(const QString& layout) { runTool("setxkbmap", {layout}); }
    ~KeyboardLayout() { runTool("setxkbmap", {"us"}); }
};

TEST_F(X11OwnWindowsTest, APostedCommandVPastesIntoTheTextFieldWithCtrlVWhateverTheLayout) {
    X11Keyboard keyboard;
    X11Pasteboard pasteboard;
    for (const char* layout : {"us", "ru"}) {
        SCOPED_TRACE(layout);
        KeyboardLayout chosen(layout);  // "ru" has no key that gives "v"
        field->clear();
        const std::string text = std::string("hello from the loan under ") + layout;
        ASSERT_TRUE(pasteboard.setString(text));
        EXPECT_TRUE(keyboard.postKey(int32_t(::getpid()), appkit::KeyCode::v, true, appkit::ModifierFlag::command));
        EXPECT_TRUE(waitUntil([&] { return field->text().toStdString() == text; })) << field->text().toStdString();
        if (std::string(layout) != "ru") continue;
        // The spare key given "v" gets its symbols back.
        waitUntil([] { return false; }, 2.5);
        EXPECT_EQ(runTool("sh", {"-c", "xmodmap -pke | grep -c ' = v V' || true"}), "0");
    }
}

}  // namespace
}  // namespace x11desktop
