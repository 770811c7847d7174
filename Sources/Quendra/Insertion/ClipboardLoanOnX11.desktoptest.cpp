// The loan on the X11 selections: another application's text or image on the primary selection
// is lent to a paste into a stock xterm, which reads the dictation from it with Shift+Insert,
// and comes back afterwards.
#include <gtest/gtest.h>

#include <QProcess>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/X11/X11Keyboard.hpp"
#include "Platform/X11/X11Pasteboard.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/Insertion/ClipboardLoan.hpp"

namespace quendra {
namespace {

using qtdesktop::testing::waitUntil;

// Both cases use one pasteboard, keyboard and terminal in turn, so the second also shows that a
// loan can follow a finished one.
TEST(ClipboardLoanOnX11, TheTerminalPastesTheDictationAndTheOwnersDataComesBack) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* name;
        QString target;
        std::string bytes;
    };
    // The image is given with its length of 16 because it contains zero bytes: built from the
    // literal alone, the string would end after the first 8.
    const Case cases[] = {
        {"text", "UTF8_STRING", "the text copied before"},
        {"image", "image/png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    x11desktop::X11Pasteboard pasteboard(x11desktop::X11Pasteboard::Selection::primary);
    x11desktop::X11Keyboard keyboard;
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess owner;  // the application the user copied from
        // With -quiet xclip stays in the foreground, so the process started here remains the owner
        // of the selection until it is killed.
        owner.start("xclip", {"-selection", "primary", "-t", c.target, "-quiet"});
        ASSERT_TRUE(owner.waitForStarted());
        owner.write(c.bytes.data(), qint64(c.bytes.size()));
        // xclip reads its input to the end before it offers the data, so the channel has to be
        // closed.
        owner.closeWriteChannel();
        ASSERT_TRUE(waitUntil([&] { return x11desktop::testing::readSelection("primary", c.target) == c.bytes; }));

        terminal.focus();
        // The terminal keeps what it received in the earlier case. Remembering the length lets the
        // check below look at the new part alone.
        const size_t before = terminal.received().size();
        std::vector<std::string> log;
        auto& dispatcher = foundation::systemDispatcher();
        auto loan = ClipboardLoan::lend(
            pasteboard, "hello from the loan",
            [&] { return keyboard.modifierFlags(); },
            [&](const std::string& line) { log.push_back(line); }, dispatcher);
        loan->keyPosting();
        // The loan lies on the primary selection, so the paste finds the dictation only if the
        // keyboard pastes from there too.
        EXPECT_EQ(keyboard.pasteSource(), appkit::PasteSource::primarySelection);
        // Key down and key up both have to be posted before begin(), which is given the time of
        // the key.
        ASSERT_TRUE(keyboard.postKey(terminal.pid(), appkit::KeyCode::v, true, appkit::ModifierFlag::command));
        ASSERT_TRUE(keyboard.postKey(terminal.pid(), appkit::KeyCode::v, false, appkit::ModifierFlag::command));
        loan->begin(dispatcher.clock().monotonicSeconds());
        // The outcome ends the wait; the 5 s are only a limit for a loan that does not finish.
        ASSERT_TRUE(waitUntil([&] { return loan->outcome().has_value(); }, 5));
        EXPECT_EQ(terminal.received().substr(before), "hello from the loan");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("paste: clipboard restored ", 0), 0u) << log[0];
        EXPECT_NE(log[0].find("after the app read it"), std::string::npos) << log[0];

        // TARGETS lists the formats the selection offers. The original format has to be among them
        // again, so an image must not come back as mere text.
        EXPECT_NE(x11desktop::testing::readSelection("primary", "TARGETS").value_or("").find(c.target.toStdString()),
                  std::string::npos);
        // Compared byte for byte, zero bytes included.
        EXPECT_EQ(x11desktop::testing::readSelection("primary", c.target), c.bytes);
        // Frees the selection's owner process before the next case starts its own.
        owner.kill();
        owner.waitForFinished();
    }
}

}  // namespace
}  // namespace quendra
