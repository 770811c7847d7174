/*
 * Renders the shortcut sheet from settings and compares its rows, as plain text lines, with what a
 * user would read. The fixture stores a command word, creates the settings and fills them in; a
 * test then changes those settings and builds the sections again. Lookups by group, by row id and
 * by search words work on the sections that come back, so text, order and presence of rows are
 * checked separately. The last test needs no settings: it turns key codes into text and that text
 * back into actions.
 */
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

using namespace ShortcutSheet;

class ShortcutSheetTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The command word is stored before make() runs, so the settings are created over a store
        // that already holds it.
        store.set(DefaultsValue("Power"), "commandWord");
        writePublicBuildSettings(make());
    }
    // Builds the sections anew on each call, so a setting changed just before shows in the result.
    // Without a menu row the menu group comes back empty.
    std::vector<std::string> lines(Group group, const std::optional<Row>& menu = std::nullopt) {
        std::vector<std::string> found;
        for (const Row& row : rowsOf(group, sections(*settings, menu))) found.push_back(row.textLine());
        return found;
    }
};

// Menu actions with their key letters. Only five of them appear in the expected menu row:
// pasteLast, toggleWake, help and quit are left out, though three of these have a key.
const std::vector<MenuKey> kMenu{{"copyLast", "c"},   {"pasteLast", "v"},  {"history", "y"},
                                 {"transcribe", "t"}, {"readAloud", "r"},  {"toggleWake", "l"},
                                 {"help", ""},        {"settings", ","},   {"quit", "q"}};

TEST_F(ShortcutSheetTest, PublicBuildRowsReadAsTheUserSeesThem) {
    auto all = sections(*settings, menuRow(kMenu));
    std::vector<std::string> titles;
    for (const auto& section : all) titles.emplace_back(title(section.group));
    EXPECT_EQ(unicode::joined(titles, " | "),
              "Dictate | Hands-free with your voice | Punctuation and layout | Edit and read | When the menu is open");
    EXPECT_EQ(lines(Group::dictate), (std::vector<std::string>{
        "Hold [Right Alt] | Talk while held, pasted when you let go | any app",
        "Tap [Right Alt] | Hands-free: tap again to stop | any app",
        "Hold [Shift] as well | Pastes and presses Return (sends) | any app",
        "[Esc] | Cancel the dictation, nothing is pasted | while dictating",
        "[Ctrl+Alt+V] | Paste the last dictation again | any app"}));
    EXPECT_EQ(lines(Group::handsFree), (std::vector<std::string>{
        "[Ctrl+Alt+W] | Wake word listening on or off | any app",
        "Say “Power” | Start dictating, no key | listening on",
        "End with “Power send” | Paste and press Return | any dictation",
        "End with “Power done” | Paste, nothing sent | any dictation",
        "“Power, privacy on” | Privacy: wake word off until you turn it on | listening on"}));
    // Only the first punctuation row is compared.
    EXPECT_EQ(lines(Group::punctuation)[0],
              "“Power comma” “Power period” | , and . (also colon, semicolon, dash, question mark, exclamation mark) | "
              "while dictating");
    EXPECT_EQ(lines(Group::editRead), (std::vector<std::string>{
        "Select text, hold key, say “make this shorter” | Power Format: rewrites the selection. Ctrl+Z undoes it | any app",
        "Hold key, say “Power read” | Read the selection or newest reply aloud | any app"}));
    EXPECT_EQ(lines(Group::menu, menuRow(kMenu)), (std::vector<std::string>{
        "[Ctrl+C] [Ctrl+Y] [Ctrl+T] [Ctrl+R] [Ctrl+,] | Copy last, History, Transcribe file, Read aloud, Settings | "
        "menu open"}));
    EXPECT_TRUE(linesWithEmDash(allLines(all)).empty());
    // A row tied to a voice command may be listed only if that command is available; the row id
    // tells which one failed.
    for (const Row& row : allRows(all))
        if (row.command) {
            EXPECT_TRUE(isAvailable(*row.command)) << row.id;
        }
}

TEST_F(ShortcutSheetTest, RowsFollowTheUsersOwnKeyPhrasesAndSwitches) {
    settings->hotkey = HotkeyChoice::modifier(63);
    // Saved in lower case, but the row starts it with a capital: “Oberon”.
    settings->wakePhrase = "oberon";
    // Switching the send phrase off keeps its row at index 2 and marks it as off, so the rows
    // after it don't move.
    settings->sendPhraseOn = false;
    auto all = sections(*settings, std::nullopt, [](VoiceCommand) { return true; });
    EXPECT_EQ(lines(Group::dictate)[0], "Hold [Fn / Globe 🌐] | Talk while held, pasted when you let go | any app");
    EXPECT_EQ(lines(Group::handsFree)[1], "Say “Oberon” | Start dictating, no key | listening on");
    EXPECT_EQ(rowsOf(Group::handsFree, all)[2].atLine(), "off in Settings off=true");
    // The punctuation phrases follow the command word, not the wake phrase, so they still say
    // Power.
    EXPECT_EQ(rowsOf(Group::punctuation, all)[0].keys[0].text, "Power comma");
    EXPECT_TRUE(rowsOf(Group::apps, all).empty());
    EXPECT_TRUE(rowsOf(Group::menu, all).empty());
    // With Shift itself as the dictation key, holding Shift as well can't mean anything extra, so
    // that row must go.
    for (int64_t shift : {56, 60}) {
        settings->hotkey = HotkeyChoice::modifier(shift);
        auto ids = rowIDs(sections(*settings, std::nullopt));
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "dictate.shift"), 0) << shift;
    }
}

TEST_F(ShortcutSheetTest, SearchKeepsRowsHoldingEveryWord) {
    auto all = sections(*settings, menuRow(kMenu));
    // Quotes in the query are ignored and a word may match inside a longer one: “send” finds
    // “(sends)” but not “nothing sent”.
    EXPECT_EQ(rowIDs(filter(all, "“send”")), (std::vector<std::string>{"dictate.shift", "handsFree.send"}));
    EXPECT_EQ(rowIDs(filter(all, "\"Paste\"  last")), (std::vector<std::string>{"dictate.pasteLast"}));
    // Neither row's own line contains “hands-free”, but the title of their section does.
    EXPECT_EQ(rowIDs(filter(all, "hands-free wake")), (std::vector<std::string>{"handsFree.listen", "handsFree.privacy"}));
    // Sections left without rows are dropped, so a search with no hits gives an empty list.
    EXPECT_TRUE(filter(all, "zebra").empty());
    EXPECT_EQ(filter(all, "  \t"), all);
}

TEST(ShortcutSheetKeysTest, KeyTextsReadBackAsTheKeyHandlingsActions) {
    using namespace appkit::ModifierFlag;
    EXPECT_EQ(keysText(13, control | option), "Ctrl+Alt+W");
    EXPECT_EQ(keysText(9, command | shift | option | control), "Ctrl+Alt+Shift+Super+V");
    // A key code without a known name reads as a question mark.
    EXPECT_EQ(keysText(12, 0), "?");
    const std::map<std::string, uint64_t> symbols{{"Ctrl", control}, {"Alt", option}, {"Shift", shift}, {"Super", command}};
    // K is a known letter with no action, which separates an unused combination (“-”) from a text
    // that can't be read as modifiers plus a letter (“unparsed”).
    const std::map<std::string, int> letters{{"W", 13}, {"V", 9}, {"K", 40}};
    struct Case { const char* text; const char* action; };
    for (const Case& c : std::vector<Case>{{"Ctrl+Alt+W", "toggleListening"}, {"Ctrl+Alt+V", "pasteLast"}, {"Ctrl+Alt+K", "-"},
                                           {"Alt+W", "-"}, {"Ctrl+Alt+Shift+W", "-"}, {"Ctrl+Alt", "unparsed Ctrl+Alt"}, {"Esc", "unparsed Esc"}})
        EXPECT_EQ(keyAction(c.text, symbols, letters), c.action) << c.text;
    EXPECT_EQ(saidText("  power send\t"), "Power send");
    EXPECT_EQ(saidText(" "), "");
    // Neither of these two actions belongs in the menu row, so there is no row at all rather than
    // an empty one.
    EXPECT_EQ(menuRow({{"pasteLast", "v"}, {"quit", "q"}}), std::nullopt);
}

}  // namespace
}  // namespace quendra
