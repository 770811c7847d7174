#include "Sources/Quendra/Dictation/Delivery.hpp"

#include "Sources/Quendra/Insertion/InsertionTestDesktop.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace quendra {
namespace {

struct DeliveryDesktop : InsertionTestDesktop {
    BrowserFocus browserFocus{desktop.accessibility()};
    bool settingsKey = false;
    int menuUpdates = 0;
    int settingsRaised = 0;
    std::vector<std::string> stagesShown;
    Delivery delivery{{desktop.workspace(), desktop.accessibility(), desktop.pasteboards().general(),
                       desktop.dispatcher(), desktop::MemoryDesktop::ownPid, [this] { return settingsKey; },
                       [this] { ++settingsRaised; }, [this] { ++menuUpdates; },
                       [this](const std::string& stage) { stagesShown.push_back(stage); }},
                      paster, browserFocus, [this](const std::string& line) { lines.push_back(line); }};

    appkit::RunningApplication running(int32_t pid) { return *desktop.workspace().runningApplication(pid); }
    std::string linesFrom(size_t first) const {
        std::string joined;
        for (size_t i = first; i < lines.size(); ++i) joined += lines[i] + "\n";
        return joined;
    }
};

// The finishing step reports from its own thread; the bar hears it on the main loop, in order.
TEST(Delivery, TheFinishingStagesReachTheBarOnTheMainLoop) {
    DeliveryDesktop t;
    std::thread finishing([&] {
        t.delivery.showFormattingStage();
        t.delivery.showRewritingStage();
    });
    finishing.join();
    EXPECT_TRUE(t.stagesShown.empty());  // not on the reporting thread
    t.desktop.advance(0);
    EXPECT_EQ(t.stagesShown, (std::vector<std::string>{"formatting", "rewriting"}));
}

TEST(Delivery, WhereNoKeyCanBePostedTheTextStaysOnTheClipboardAndTheMenuSaysSo) {
    DeliveryDesktop t;
    auto notes = t.front(720, "org.gnome.TextEditor", "Text Editor");
    t.desktop.keyboard().setCanPostEvents(false);
    EXPECT_FALSE(t.delivery.insertText("hello", true, true));
    t.desktop.advance(2);
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "hello");
    EXPECT_EQ(t.delivery.statusNote,
              std::optional<std::string>("This desktop doesn't let Quendra type — text copied to clipboard"));
    EXPECT_EQ(t.menuUpdates, 1);
    EXPECT_EQ(t.desktop.field(notes.field).value, "");
    EXPECT_FALSE(t.delivery.lastPaste);
    EXPECT_FALSE(t.delivery.lastDictation);
    EXPECT_EQ(t.lines, std::vector<std::string>{"paste: ax=true postEvent=false front=Text Editor"});
}

TEST(Delivery, WithoutAccessibilityThePasteGoesOnWithTheKeys) {
    DeliveryDesktop t;
    auto notes = t.front(720, "org.gnome.TextEditor", "Text Editor", {}, 0);
    t.desktop.accessibility().setTrusted(false);
    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    t.desktop.advance(2);
    EXPECT_EQ(t.desktop.field(notes.field).value, "hello");
    EXPECT_EQ(t.delivery.statusNote, std::nullopt);
    EXPECT_EQ(t.lines.front(), "paste: ax=false postEvent=true front=Text Editor");
}

// The xterm family pastes the primary selection: the loan is made there, the clipboard is left
// as it was, and the primary selection comes back afterwards.
TEST(Delivery, AnXtermGetsTheTextThroughThePrimarySelection) {
    DeliveryDesktop t;
    auto xterm = t.front(721, "XTerm", "xterm", {}, 0);
    auto& primary = t.desktop.pasteboards().primarySelection();
    primary.setString("selected before");
    t.desktop.pasteboards().general().setString("copied before");
    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    t.desktop.advance(2);
    EXPECT_EQ(t.desktop.field(xterm.field).value, "hello");
    EXPECT_EQ(t.desktop.model().app(xterm.pid)->keysReceived,
              (std::vector<appkit::KeyChord>{{"Insert", appkit::ChordModifier::shift}}));
    EXPECT_EQ(primary.string(), "selected before");
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "copied before");
}

// The desktop itself in front (Plasma's desktop, where a paste saves the clipboard as a file),
// or as the app the dictation started in: nothing is pasted or sent, the text waits on the
// clipboard, and the bar's note says so.
TEST(Delivery, WithTheDesktopInFrontTheTextStaysOnTheClipboardUnpasted) {
    for (bool startedThere : {false, true}) {
        DeliveryDesktop t;
        auto plasma = t.front(740, "plasmashell", "plasmashell", {}, 0);
        if (startedThere) t.delivery.targetApp = t.running(plasma.pid);
        t.desktop.pasteboards().general().setString("copied before");
        EXPECT_FALSE(t.delivery.insertText("hello", true, true));
        t.desktop.advance(2);
        EXPECT_EQ(t.desktop.pasteboards().general().string(), "hello");
        EXPECT_TRUE(t.desktop.model().app(plasma.pid)->keysReceived.empty());
        EXPECT_EQ(t.desktop.model().app(plasma.pid)->returnsPressed, 0);
        EXPECT_EQ(t.delivery.deliverNote,
                  std::optional<std::string>("The desktop has the focus, not a text field: text is on the clipboard (Ctrl+V)"));
        EXPECT_EQ(t.lines.back(), "paste: held, the desktop (plasmashell) has the focus (not sent); text on the clipboard");
        EXPECT_FALSE(t.delivery.lastDictation);
    }
    // The next dictation into a field pastes, and the note is gone.
    DeliveryDesktop t;
    auto editor = t.front(741, "org.kde.kate", "Kate", {}, 0);
    t.delivery.deliverNote = desktopFocusNote;
    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    t.desktop.advance(2);
    EXPECT_EQ(t.desktop.field(editor.field).value, "hello");
    EXPECT_FALSE(t.delivery.deliverNote);
}

// Plasma's clipboard manager may put the earlier copy back a moment after the text was left for
// the user to paste: the text is offered again; what the user copies after that stays.
TEST(Delivery, WithTheDesktopInFrontATextTheClipboardManagerTookBackIsOfferedAgain) {
    DeliveryDesktop t;
    t.front(740, "plasmashell", "plasmashell", {}, 0);
    auto& clipboard = t.desktop.pasteboards().general();
    clipboard.setString("copied before");
    EXPECT_FALSE(t.delivery.insertText("hello", true, false));
    t.desktop.advance(0.5);
    clipboard.setString("copied before");  // the manager's history puts it back
    t.desktop.advance(0.6);
    EXPECT_EQ(clipboard.string(), "hello");
    EXPECT_EQ(t.lines.back(), "paste: the clipboard manager put the earlier copy back; the text is on the clipboard again");
    const size_t lines = t.lines.size();
    clipboard.setString("copied by the user");
    t.desktop.advance(3);
    EXPECT_EQ(clipboard.string(), "copied by the user");
    EXPECT_EQ(t.lines.size(), lines);
}

TEST(Delivery, ABrowserFocusedOnALinkKeepsTheTextOnTheClipboard) {
    DeliveryDesktop t;
    desktop::TextField link;
    link.role = "AXLink";
    link.editable = false;
    auto browser = t.front(721, "firefox-esr", "Firefox", link);
    t.desktop.model().app(browser.pid)->switches["AXManualAccessibility"] = true;  // its tree is on
    t.delivery.targetApp = t.running(browser.pid);

    EXPECT_FALSE(t.delivery.insertText("hello", true, true));
    t.desktop.advance(2);
    EXPECT_EQ(t.lines.back(), "paste: held, no text box in focus in Firefox (not sent); text on the clipboard");
    EXPECT_EQ(t.delivery.deliverNote, std::optional<std::string>("No text box in focus: text is on the clipboard (Ctrl+V)"));
    EXPECT_EQ(t.desktop.pasteboards().general().string(), "hello");
    EXPECT_EQ(t.desktop.model().app(browser.pid)->returnsPressed, 0);
    EXPECT_TRUE(t.desktop.model().app(browser.pid)->keysReceived.empty());
    EXPECT_FALSE(t.delivery.lastDictation);

    // A text area in the same browser is pasted into, and the note is gone.
    desktop::TextField area;
    area.role = "AXTextArea";
    t.desktop.model().focus(browser.pid, t.desktop.model().addField(browser.pid, browser.window, area));
    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    EXPECT_FALSE(t.delivery.deliverNote);
}

TEST(Delivery, ATargetBehindAnotherAppIsBroughtBackAndGetsTheTextLater) {
    DeliveryDesktop t;
    desktop::TextField link;
    link.role = "AXLink";
    link.editable = false;
    auto browser = t.front(722, "org.mozilla.firefox", "Firefox", link, 0);  // a browser is not checked here
    t.desktop.model().app(browser.pid)->switches["AXManualAccessibility"] = true;
    t.delivery.targetApp = t.running(browser.pid);
    t.front(723, "org.gnome.Nautilus", "Files");

    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    EXPECT_EQ(t.linesFrom(1), "refocused Firefox (focus had moved to Files)\n");
    EXPECT_EQ(t.desktop.workspace().frontmostApplication()->processIdentifier, browser.pid);
    t.desktop.advance(0.149);
    EXPECT_TRUE(t.desktop.model().app(browser.pid)->keysReceived.empty());
    t.desktop.advance(0.002);
    EXPECT_EQ(t.desktop.model().app(browser.pid)->keysReceived.size(), 1u);
    EXPECT_EQ(t.delivery.lastPaste->pid, browser.pid);
}

// A desktop that cannot bring windows forward (Wayland without a window list).
class NoActivationWorkspace final : public appkit::Workspace {
public:
    explicit NoActivationWorkspace(appkit::Workspace& shown) : shown_(shown) {}
    std::optional<appkit::RunningApplication> frontmostApplication() const override {
        return shown_.frontmostApplication();
    }
    std::vector<appkit::RunningApplication> runningApplications() const override { return shown_.runningApplications(); }
    bool activate(int32_t) override { return false; }
    bool open(const std::string&) override { return false; }
    foundation::NotificationCenter& notificationCenter() override { return shown_.notificationCenter(); }
    std::optional<appkit::Image> applicationIcon(const appkit::RunningApplication& application,
                                                 int pixels) const override {
        return shown_.applicationIcon(application, pixels);
    }

private:
    appkit::Workspace& shown_;
};

TEST(Delivery, WhereTheTargetIsUnknownOrCannotComeBackTheFocusGetsTheTextAndTheLogSaysSo) {
    DeliveryDesktop t;
    auto files = t.front(730, "org.gnome.Nautilus", "Files", {}, 0);
    EXPECT_TRUE(t.delivery.insertText("one", false, false));
    t.desktop.advance(0);
    EXPECT_EQ(t.linesFrom(1),
              "paste: refocus skipped: the app in front when the dictation started is unknown; pasting where the "
              "focus is\n");
    EXPECT_EQ(t.desktop.model().app(files.pid)->keysReceived.size(), 1u);

    NoActivationWorkspace stuck(t.desktop.workspace());
    Delivery delivery{{stuck, t.desktop.accessibility(), t.desktop.pasteboards().general(), t.desktop.dispatcher(),
                       desktop::MemoryDesktop::ownPid, [] { return false; }, [] {}, [] {}},
                      t.paster, t.browserFocus, [&](const std::string& line) { t.lines.push_back(line); }};
    auto editor = t.front(731, "org.gnome.TextEditor", "Text Editor", {}, 0);
    t.desktop.model().app(editor.pid)->accessibilityAnswerSeconds = 60;  // it cannot be raised through accessibility
    delivery.targetApp = t.running(editor.pid);
    t.desktop.workspace().activate(files.pid);
    t.desktop.advance(0);
    const size_t before = t.lines.size();
    EXPECT_TRUE(delivery.insertText("two", false, false));
    t.desktop.advance(0);
    EXPECT_EQ(t.linesFrom(before + 1),
              "paste: refocus skipped: Text Editor could not be brought back (focus is on Files); pasting where the "
              "focus is\n");
    EXPECT_EQ(t.desktop.model().app(files.pid)->keysReceived.size(), 2u);
    EXPECT_TRUE(t.desktop.model().app(editor.pid)->keysReceived.empty());
}

TEST(Delivery, ATargetStillInFrontIsNotRefocused) {
    DeliveryDesktop t;
    auto notes = t.front(724, "org.gnome.TextEditor", "Text Editor", {}, 0);
    t.delivery.targetApp = t.running(notes.pid);
    EXPECT_TRUE(t.delivery.insertText("hello", true, false));
    t.desktop.advance(0);
    EXPECT_EQ(t.lines, std::vector<std::string>{"paste: ax=true postEvent=true front=Text Editor"});
    EXPECT_EQ(t.desktop.model().app(notes.pid)->keysReceived.size(), 1u);
}

TEST(Delivery, TheNextDictationIntoTheSameFieldJoinsWithASpaceHoweverLater) {
    struct Row {
        const char* name;
        double gap;
        bool firstSent;
        bool mayJoin;
        const char* want;
        bool accessibility = true;  // without it no selection is known: the text itself decides
        const char* second = "two";
    };
    const Row rows[] = {
        {"10 s later", 10, false, true, "one two"},
        {"an hour later", 3600, false, true, "one two"},
        {"after a sent one", 10, true, true, "one\ntwo"},
        {"with a selection", 10, false, false, "onetwo"},
        {"a comma first", 10, false, true, "one, two", true, ", two"},
        {"no accessibility, 10 s later", 10, false, true, "one two", false},
        {"no accessibility, an hour later", 3600, false, true, "one two", false},
        {"no accessibility, a comma first", 10, false, true, "one, two", false, ", two"},
        {"no accessibility, an ellipsis first", 10, false, true, "one\u2026 two", false, "\u2026 two"},
        {"no accessibility, a space first", 10, false, true, "one two", false, " two"},
        {"no accessibility, a quote first", 10, false, true, "one \u201Ctwo\u201D", false, "\u201Ctwo\u201D"},
        {"no accessibility, after a sent one", 10, true, true, "one\ntwo", false},
    };
    for (const Row& row : rows) {
        DeliveryDesktop t;
        t.desktop.accessibility().setTrusted(row.accessibility);
        desktop::TextField area;
        area.role = "AXTextArea";
        auto notes = t.front(725, "org.gnome.TextEditor", "Text Editor", area, 0);
        t.delivery.insertText("one", true, row.firstSent);
        t.desktop.advance(row.gap);
        t.delivery.insertText(row.second, row.mayJoin, false);
        t.desktop.advance(2);
        EXPECT_EQ(t.desktop.field(notes.field).value, row.want) << row.name;
    }
}

// Where the field can be read, what stands before the caret decides, with or without an earlier
// dictation: text gets a space, the field's start or white space none, and a field emptied since
// the last dictation starts afresh. A secure field is not read: the last paste decides.
TEST(Delivery, WhereTheFieldCanBeReadWhatStandsBeforeTheCaretDecidesTheSpace) {
    struct Row {
        const char* name;
        const char* before;  // the field's text, the caret at its end
        bool emptiedAfterOne;  // "one" dictated first, then the field emptied
        const char* want;
        const char* role = "AXTextArea";
    };
    const Row rows[] = {
        {"an empty field", "", false, "two"},
        {"typed text", "Hello", false, "Hello two"},
        {"a space typed", "Hello ", false, "Hello two"},
        {"a new line", "Hello\n", false, "Hello\ntwo"},
        {"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442", false, "\u041F\u0440\u0438\u0432\u0435\u0442 two"},
        {"emptied after a dictation", "", true, "two"},
        {"a secure field after a dictation", "", false, "one two", "AXSecureTextField"},
    };
    // A document too long to read for one character: the last paste decides (none here).
    const std::string longText(20001, 'x'), longWant = longText + "two";
    const Row tooLong{"a long document", longText.c_str(), false, longWant.c_str()};
    std::vector<Row> all(std::begin(rows), std::end(rows));
    all.push_back(tooLong);
    for (const Row& row : all) {
        DeliveryDesktop t;
        desktop::TextField field;
        field.role = row.role;
        field.value = row.before;
        field.selectionStart = field.value.size();
        auto notes = t.front(732, "org.gnome.TextEditor", "Text Editor", field, 0);
        if (row.emptiedAfterOne || field.isSecure()) {
            t.delivery.insertText("one", true, false);
            t.desktop.advance(2);
        }
        if (row.emptiedAfterOne) {
            t.desktop.field(notes.field).value.clear();
            t.desktop.field(notes.field).selectionStart = 0;
        }
        t.delivery.insertText("two", true, false);
        t.desktop.advance(2);
        EXPECT_EQ(t.desktop.field(notes.field).value, row.want) << row.name;
    }
}

// Without accessibility nothing tells what a field holds: a dictation back in an app after one
// elsewhere still continues that app's text, spaced.
TEST(Delivery, BackInAnAppAfterADictationElsewhereTheTextIsSpacedFromThatAppsOwn) {
    DeliveryDesktop t;
    t.desktop.accessibility().setTrusted(false);
    auto notes = t.front(727, "org.gnome.TextEditor", "Text Editor", {}, 0);
    t.delivery.insertText("Hello.", true, false);
    t.desktop.advance(2);
    auto chat = t.front(728, "org.gnome.Fractal", "Fractal", {}, 0);
    t.delivery.insertText("Elsewhere.", true, false);
    t.desktop.advance(2);
    t.desktop.workspace().activate(notes.pid);
    t.desktop.advance(0);
    t.delivery.insertText("Again.", true, false);
    t.desktop.advance(2);
    EXPECT_EQ(t.desktop.field(notes.field).value, "Hello. Again.");
    EXPECT_EQ(t.desktop.field(chat.field).value, "Elsewhere.");
}

// Without accessibility, after the user pressed Return or a deleting key in the field, the field
// may be on a fresh line or empty: the next dictation there starts without a space. Other keys
// leave the field's end where it was.
TEST(Delivery, AfterReturnOrADeletingKeyTheNextDictationStartsWithoutASpace) {
    struct Row {
        uint16_t key;
        const char* want;
    };
    const Row rows[] = {{36, "oneAgain."}, {76, "oneAgain."}, {51, "oneAgain."}, {117, "oneAgain."}, {0, "one Again."}};
    for (const Row& row : rows) {
        DeliveryDesktop t;
        t.desktop.accessibility().setTrusted(false);
        auto notes = t.front(729, "org.gnome.TextEditor", "Text Editor", {}, 0);
        t.delivery.insertText("one", true, false);
        t.desktop.advance(2);
        t.delivery.keyTyped(row.key);
        t.delivery.insertText("Again.", true, false);
        t.desktop.advance(2);
        EXPECT_EQ(t.desktop.field(notes.field).value, row.want) << row.key;
    }
}

TEST(Delivery, ASentDictationPressesReturnAfterThePasteAndRaisesTheSettingsWindow) {
    DeliveryDesktop t;
    auto chat = t.front(726, "org.gnome.Fractal", "Fractal", {}, 0);
    t.delivery.targetApp = t.running(chat.pid);
    t.desktop.application().activate();  // this app's settings window is in use
    t.desktop.advance(0);
    t.settingsKey = true;

    const auto deliveredAt = t.desktop.dispatcher().clock().now();
    EXPECT_TRUE(t.delivery.insertText("hello", true, true));
    EXPECT_EQ(t.delivery.lastDictation, (IdleSend::Last{chat.pid, deliveredAt, true}));
    t.desktop.advance(0.15);  // the refocus delay: the paste step runs now
    EXPECT_EQ(t.desktop.model().app(chat.pid)->keysReceived.size(), 1u);
    t.desktop.advance(0.349);
    EXPECT_EQ(t.desktop.model().app(chat.pid)->returnsPressed, 0);
    t.desktop.advance(0.002);
    EXPECT_EQ(t.desktop.model().app(chat.pid)->returnsPressed, 1);
    EXPECT_EQ(t.lines.back(), "pressed Return (send after dictating)");
    EXPECT_EQ(t.settingsRaised, 0);
    t.desktop.advance(0.26);
    EXPECT_EQ(t.settingsRaised, 1);
    EXPECT_FALSE(t.delivery.lastPaste);
    ASSERT_TRUE(t.delivery.lastDictation);
    EXPECT_EQ(t.delivery.lastDictation->pid, chat.pid);
    EXPECT_TRUE(t.delivery.lastDictation->sent);
}

}  // namespace
}  // namespace quendra
