/*
 * Runs the paster on the in-memory desktop, where sleeps and delays move a manual clock, so the
 * timings in the log lines can be compared exactly. A test puts an app in front, calls the paster
 * and then advances the clock, because the app's reaction, the end of the loan and the queued keys
 * happen only as that time passes. Checks look at the app's field and received keys, the clipboard
 * and the log lines together, since a paste can go wrong in one while the others look right.
 */
#include "Sources/Quendra/Insertion/Paster.hpp"

#include "Sources/Quendra/Insertion/InsertionTestDesktop.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Case = Paster::SelectionRead::Case;
namespace AXError = accessibility::AXError;

TEST(Paster, PastesIntoTheFrontAppAndGivesTheClipboardBackAfterItsRead) {
    InsertionTestDesktop t;
    auto notes = t.front(700, "org.gnome.TextEditor", "Text Editor");
    t.desktop.pasteboards().general().setString("owner's text");

    EXPECT_TRUE(t.paster.paste("hello there"));
    // Long enough for the whole loan: the app reads about 0.04 s after the key up and the
    // clipboard returns 0.25 s after that.
    t.desktop.advance(1.5);

    EXPECT_EQ(t.desktop.field(notes.field).value, "hello there");
    // The paster posts Command-V; the app receives it as Ctrl+V.
    EXPECT_EQ(t.desktop.model().app(notes.pid)->keysReceived,
              (std::vector<appkit::KeyChord>{{"v", appkit::ChordModifier::control}}));
    // The app acts 0.05 s after the key down, which is 0.01 s before the key up that starts the watch.
    EXPECT_EQ(t.lines, std::vector<std::string>{"paste: clipboard restored 0.25s after the app read it (read 0.04s after Ctrl+V)"});
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "owner's text");
}

TEST(Paster, AKeyThatCannotBePostedLeavesTheDictationOnTheClipboard) {
    InsertionTestDesktop t;
    t.front(700, "org.gnome.TextEditor", "Text Editor");
    t.desktop.pasteboards().general().setString("owner's text");
    // paste does not ask beforehand whether keys can be posted, so the text is already lent when
    // the key fails. That is the path under test.
    t.desktop.keyboard().setCanPostEvents(false);

    EXPECT_FALSE(t.paster.paste("hello there"));
    // Time passes before the checks so that a late restore of the owner's text would show up. The
    // single log line also shows that the "no app read the text" ending was not reported on top.
    t.desktop.advance(1.5);
    EXPECT_EQ(t.lines, std::vector<std::string>{"paste: clipboard kept the dictation on it (Ctrl+V was not posted)"});
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "hello there");
}

// GNOME on Wayland: no clipboard other apps read, keys typed through the desktop's portal.
TEST(Paster, WhereTheDesktopTypesTextTheClipboardIsLeftAloneAndNoPasteKeyIsPosted) {
    InsertionTestDesktop t;
    auto notes = t.front(700, "org.gnome.TextEditor", "Text Editor");
    t.desktop.pasteboards().general().setString("copied before");
    t.desktop.keyboard().setTypesText(true);
    // Starts empty, so a callback that never came can be told from one that said false.
    std::optional<bool> taken;
    EXPECT_TRUE(t.paster.paste("Hello world.", [&](bool read, const std::string&) { taken = read; }));
    t.desktop.advance(0.1);
    EXPECT_EQ(taken, true);
    EXPECT_EQ(t.desktop.field(notes.field).value, "Hello world.");
    EXPECT_TRUE(t.desktop.model().app(notes.pid)->keysReceived.empty());
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "copied before");
    // "Hello world." has 12 characters, counting the space and the full stop.
    EXPECT_EQ(t.lines, std::vector<std::string>{"paste: typed 12 characters as keys; the clipboard is untouched"});
}

TEST(Paster, TextThatCannotBeTypedOverAClipboardOfItsOwnIsToldAsNotTaken) {
    using Typing = appkit::TypingOutcome;
    struct Case {
        const char* what;
        bool typesText;
        // What the keyboard answers when asked to type; the last case has none, because paste
        // gives up before it asks.
        std::optional<Typing> answer;
        std::string line;
    };
    const Case cases[] = {
        {"the user refused the desktop's dialog", true, Typing{Typing::Case::notAllowed, {}, "the user cancelled"},
         "paste: not typed: the desktop did not allow typing (the user cancelled); the text is in History"},
        {"a layout without the character", true, Typing{Typing::Case::untypable, "ü", {}},
         "paste: not typed: the keyboard layout cannot type \"ü\"; the text is in History"},
        {"no typing and no desktop clipboard", false, std::nullopt,
         "paste: not typed: the clipboard is this process's own, which no app reads; the text is in History"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertionTestDesktop t;
        auto notes = t.front(700, "org.gnome.TextEditor", "Text Editor");
        // This pasteboard stands for one that no other app reads, which is why the expected lines
        // name only History. The paster in the fixture uses the shared one, so a second paster is
        // built on this.
        appkit::MemoryPasteboard ownClipboard(false);
        ownClipboard.setString("copied before");
        // The primary selection is left at its null default, so no other pasteboard can take the
        // text. The sleep moves the same manual clock that the dispatcher runs on.
        InsertionDesktop services{ownClipboard, t.desktop.keyboard(), t.desktop.accessibility(), t.desktop.workspace(),
                                  t.desktop.dispatcher(),
                                  [&t](double seconds) { t.desktop.dispatcher().manualClock().advance(seconds); }};
        std::vector<std::string> lines;
        Paster paster(services, t.enhanced, [&](const std::string& line) { lines.push_back(line); });
        t.desktop.keyboard().setTypesText(c.typesText, c.answer);
        std::optional<bool> taken;
        // The return value is not checked because it differs between the cases: true where typing
        // was started, even if it is then refused, and false where there is no route at all. The
        // callback says false in each.
        paster.paste("Grüße", [&](bool read, const std::string&) { taken = read; });
        t.desktop.advance(1.5);
        EXPECT_EQ(taken, false);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_TRUE(t.desktop.model().app(notes.pid)->keysReceived.empty()) << "a paste key over our own clipboard";
        EXPECT_EQ(t.desktop.field(notes.field).value, "");
        // The undelivered text must not replace what was copied before, as no app could paste it
        // from here anyway.
        EXPECT_EQ(ownClipboard.string(), "copied before");
    }
}

TEST(Paster, WaitsAtMostOneSecondForHeldModifiersButNotForCommand) {
    InsertionTestDesktop t;
    t.front(700, "org.gnome.TextEditor", "Text Editor");
    auto& clock = t.desktop.dispatcher().manualClock();
    const double start = clock.monotonicSeconds();
    t.desktop.keyboard().setModifierFlags(appkit::ModifierFlag::command);
    t.paster.paste("a");
    EXPECT_NEAR(clock.monotonicSeconds() - start, 0.01, 1e-6);  // only the gap between down and up

    // Lets the first loan run out, so that the second paste starts from a settled clipboard.
    t.desktop.advance(1.5);
    const double second = clock.monotonicSeconds();
    t.desktop.keyboard().setModifierFlags(appkit::ModifierFlag::shift);
    t.paster.paste("b");
    // Shift stays held, so the wait runs to its 1.0 s limit and the key gap adds 0.01 s. The
    // tolerance allows one extra poll of 0.02 s, which rounding in the summed sleeps can cause.
    EXPECT_NEAR(clock.monotonicSeconds() - second, 1.0 + 0.01, 0.021);
}

TEST(Paster, ReturnIsPressedAfterItsDelayAndLoggedOnlyWhenPosted) {
    InsertionTestDesktop t;
    t.paster.pressReturn(0.35);
    // With no app in front, the attempt still leaves a line saying why Return was not pressed.
    t.desktop.advance(1);
    EXPECT_EQ(t.lines, std::vector<std::string>{"Return not pressed (send after dictating): no app in front"});

    t.lines.clear();
    // A key response of 0 makes the app act as soon as the key arrives, so the count below
    // measures the paster's delay alone.
    auto chat = t.front(701, "org.gnome.Fractal", "Fractal", {}, 0);
    t.paster.pressReturn(0.35);
    // 0.34 s is just short of the 0.35 s delay; the further 0.02 s brings it to 0.36 s and the key
    // is due.
    t.desktop.advance(0.34);
    EXPECT_EQ(t.desktop.model().app(chat.pid)->returnsPressed, 0);
    t.desktop.advance(0.02);
    EXPECT_EQ(t.desktop.model().app(chat.pid)->returnsPressed, 1);
    EXPECT_EQ(t.lines, std::vector<std::string>{"pressed Return (send after dictating)"});

    t.lines.clear();
    t.paster.undo(0.05);
    t.desktop.advance(0.1);
    EXPECT_EQ(t.desktop.model().app(chat.pid)->keysReceived.back(),
              (appkit::KeyChord{"z", appkit::ChordModifier::control}));
    // Command-Z is posted without a log line, unlike Return.
    EXPECT_TRUE(t.lines.empty());
}

TEST(Paster, SelectionResultDecidesByErrorsAndBlanks) {
    struct Row {
        int32_t focusError;
        std::optional<int32_t> selectionError;
        std::optional<std::string> text;
        Paster::SelectionRead want;
    };
    // The first two rows time out at the focus request and at the selection request. In the next
    // two a text is present but must be ignored, because the focus failed or the selection has no
    // result. The last row keeps its spaces and line break, since only a wholly blank text is
    // dropped.
    const Row rows[] = {
        {AXError::cannotComplete, std::nullopt, std::nullopt, {Case::timedOut, ""}},
        {AXError::success, AXError::cannotComplete, std::nullopt, {Case::timedOut, ""}},
        {AXError::noValue, AXError::success, "text", {Case::none, ""}},
        {AXError::success, std::nullopt, "text", {Case::none, ""}},
        {AXError::success, AXError::attributeUnsupported, std::nullopt, {Case::none, ""}},
        {AXError::success, AXError::success, " \n\t ", {Case::none, ""}},
        {AXError::success, AXError::success, "  two words \n", {Case::text, "  two words \n"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Paster::selectionResult(row.focusError, row.selectionError, row.text), row.want)
            << row.focusError << " " << row.selectionError.value_or(1) << " " << row.text.value_or("(none)");
}

TEST(Paster, ReadsTheSelectionAndSwitchesTheTreeOnOncePerProcess) {
    InsertionTestDesktop t;
    EXPECT_EQ(t.paster.readSelection(0.25f).value, Case::none);  // nothing in front

    desktop::TextField field;
    field.value = "one two three";
    // Counting from 0, the 3 characters from position 4 of "one two three" are "two".
    field.selectionStart = 4;
    field.selectionLength = 3;
    auto editor = t.front(702, "org.gnome.TextEditor", "Text Editor", field);
    EXPECT_EQ(t.paster.readSelection(0.25f), (Paster::SelectionRead{Case::text, "two"}));
    auto& switches = t.desktop.model().app(editor.pid)->switches;
    EXPECT_TRUE(switches["AXManualAccessibility"]);
    // Switched off by hand so that a second setting would be visible; the next read must leave it
    // off, as this pid has been seen already.
    switches["AXManualAccessibility"] = false;
    t.paster.readSelection(0.25f);
    EXPECT_FALSE(switches["AXManualAccessibility"]);

    // An answer after 0.5 s is too late for a limit of 0.25 s but in time for 1.0 s, so the same
    // selection gives timedOut first and the text afterwards.
    t.desktop.model().app(editor.pid)->accessibilityAnswerSeconds = 0.5;
    EXPECT_EQ(t.paster.readSelection(0.25f).value, Case::timedOut);
    EXPECT_EQ(t.paster.readSelection(1.0f), (Paster::SelectionRead{Case::text, "two"}));
}

TEST(Paster, DiagnosticsNameTrustPostingAndTheFrontApp) {
    InsertionTestDesktop t;
    // No app has been launched yet, so the name falls back to "?".
    EXPECT_EQ(t.paster.diagnostics(), "ax=true postEvent=true front=?");
    t.front(703, "org.gnome.Nautilus", "Files");
    // Both permissions are turned off after the app comes to the front; its name is still
    // reported, as it comes from the workspace.
    t.desktop.accessibility().setTrusted(false);
    t.desktop.keyboard().setCanPostEvents(false);
    EXPECT_EQ(t.paster.diagnostics(), "ax=false postEvent=false front=Files");
}

}  // namespace
}  // namespace quendra
