// The loan on the Wayland clipboard (data-control) with the paste key posted through the virtual
// keyboard: a Wayland terminal on headless sway pastes the dictation, and the earlier owner's
// text is on the clipboard again afterwards.
#include <gtest/gtest.h>

#include <QProcess>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"
#include "Sources/Quendra/Insertion/ClipboardLoan.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;
using waylanddesktop::testing::pasteFromSway;

// The loan calls have a fixed order: lend() puts the dictation on the clipboard, keyPosting()
// precedes the key events, and begin() follows them with the time of the key.
TEST(ClipboardLoanOnWayland, TheTerminalPastesTheDictationAndTheOwnersTextComesBack) {
    SKIP_WITHOUT_SWAY();
    auto services = waylanddesktop::makeWaylandDesktopServices(waylanddesktop::testing::swayDisplay());
    ASSERT_TRUE(services.pasteboard && services.keyboard) << services.problem;

    QProcess owner;  // the application the user copied from
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WAYLAND_DISPLAY", QString::fromStdString(waylanddesktop::testing::swayDisplay()));
    owner.setProcessEnvironment(environment);
    // In the foreground wl-copy stays the process that QProcess started, so kill() at the end
    // reaches the real owner of the clipboard.
    owner.start("wl-copy", {"--foreground", "the text copied before"});
    // The owner's text must be readable before lend(), or the loan would take over whatever was
    // there earlier.
    ASSERT_TRUE(waitUntil([&] { return pasteFromSway() == "the text copied before"; }));

    waylanddesktop::testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    // Declared before the loan because the loan's log callback holds a reference to it.
    std::vector<std::string> log;
    auto& dispatcher = foundation::systemDispatcher();
    // The modifier callback reports no key as down, so a pressed Ctrl cannot be what ends this
    // loan.
    auto loan = ClipboardLoan::lend(
        *services.pasteboard, "hello from wayland", [] { return uint64_t{0}; },
        [&](const std::string& line) { log.push_back(line); }, dispatcher);
    loan->keyPosting();
    // No process is named as the target, so the terminal must have the keyboard focus to receive
    // the key.
    ASSERT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, true, appkit::ModifierFlag::command));
    ASSERT_TRUE(services.keyboard->postKey(std::nullopt, appkit::KeyCode::v, false, appkit::ModifierFlag::command));
    loan->begin(dispatcher.clock().monotonicSeconds());
    ASSERT_TRUE(waitUntil([&] { return loan->outcome().has_value(); }, 5));
    EXPECT_TRUE(terminal.waitForReceived("hello from wayland"));
    EXPECT_EQ(terminal.received(), "hello from wayland");
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 tests only the start of the line, as the seconds that follow vary from
    // run to run.
    EXPECT_EQ(log[0].rfind("paste: clipboard restored ", 0), 0u) << log[0];
    EXPECT_NE(log[0].find("after the app read it"), std::string::npos) << log[0];
    // Read only after the outcome is there; before that the clipboard may still hold the
    // dictation.
    EXPECT_EQ(pasteFromSway(), "the text copied before");
    owner.kill();
    owner.waitForFinished();
}

}  // namespace
}  // namespace quendra
