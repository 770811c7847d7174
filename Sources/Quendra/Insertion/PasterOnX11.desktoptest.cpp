// The paster on the session's own desktop services under X11: each kind of app gets the paste
// key it reads (a terminal Ctrl+Shift+V, a Qt text field Ctrl+V), and the clipboard of an app
// that copied a text and an image at once has both back afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;
using x11desktop::testing::readClipboard;

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool hasTarget(const std::string& targets, const std::string& target) {
    return ("\n" + targets + "\n").find("\n" + target + "\n") != std::string::npos;
}

TEST(PasterOnX11, EachAppGetsItsPasteKeyAndBothTypesOfTheEarlierCopyComeBack) {
    SKIP_WITHOUT_DESKTOP();
    const qtdesktop::LinuxDesktopServices services = qtdesktop::chooseLinuxDesktopServices();
    ASSERT_EQ(services.description.rfind("X11 ", 0), 0u) << services.description;
    std::vector<std::string> log;
    EnhancedAccessibility enhanced(*services.accessibility, *services.workspace);
    Paster paster({*services.pasteboard, *services.keyboard, *services.accessibility, *services.workspace,
                   foundation::systemDispatcher(), sleepFor, services.primarySelection.get()},
                  enhanced, [&](const std::string& line) { log.push_back(line); });

    x11desktop::testing::LoggingTerminal terminal;
    x11desktop::testing::TextFieldApp field;
    ASSERT_TRUE(terminal.started() && field.started());
    struct Case {
        const char* name;
        const x11desktop::testing::OtherApp& app;
        std::function<bool(const std::string&)> shows;
        const char* loanOutcome;  // the clipboard is lent to the Qt field only
    };
    const Case cases[] = {
        // Any other chord would reach the terminal as bytes of its own (Ctrl+V is 0x16).
        {"stock xterm, Shift+Insert from the primary selection", terminal, [&](const std::string& text) {
             return terminal.waitForReceived(text) && terminal.received() == text;
         }, "paste: primary selection cleared "},
        // Ctrl+Shift+V pastes nothing into a Qt field.
        {"Qt text field, Ctrl+V", field, [&](const std::string& text) { return field.waitForText(text); },
         "paste: clipboard restored "},
    };
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caption = std::string("the caption copied before, for the ") + c.name;
        const std::string image = x11desktop::testing::pngImage(++seed);
        x11desktop::testing::TwoTypeClipboardOwner owner(caption, image);
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(hasTarget(readClipboard("TARGETS").value_or(""), "image/png"));

        c.app.focus();
        log.clear();
        ASSERT_TRUE(paster.paste("hello from the loan"));
        EXPECT_TRUE(c.shows("hello from the loan"));
        ASSERT_TRUE(waitUntil([&] { return !log.empty(); }));
        EXPECT_EQ(log[0].rfind(c.loanOutcome, 0), 0u) << log[0];

        const std::string targets = readClipboard("TARGETS").value_or("");
        EXPECT_TRUE(hasTarget(targets, "image/png")) << targets;
        EXPECT_TRUE(hasTarget(targets, "UTF8_STRING")) << targets;
        EXPECT_EQ(readClipboard("UTF8_STRING"), caption);
        EXPECT_EQ(readClipboard("image/png"), image);
    }
}

}  // namespace
}  // namespace quendra
