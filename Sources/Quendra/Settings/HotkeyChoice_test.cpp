/*
 * Pins down the stored texts, shown names and notes of the dictation key, mostly through tables of
 * rows checked in a loop. Stored texts are tested in both directions, since saved settings depend
 * on them, and the wordings are compared in full, so a changed word in the code needs the same
 * change here.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(HotkeyChoiceTest, StoredTextsRoundTrip) {
    // Covers the number form of all three kinds and legacy words for a modifier, Fn and a mouse
    // button.
    const std::vector<std::pair<HotkeyChoice, std::string>> cases{
        {HotkeyChoice::rightOption(), "rightOption"}, {HotkeyChoice::modifier(55), "modifier:55"},
        {HotkeyChoice::key(122), "key:122"}, {HotkeyChoice::mouse(2), "middleMouse"},
        {HotkeyChoice::mouse(31), "mouse:31"}, {HotkeyChoice::modifier(63), "fn"}};
    for (const auto& [choice, text] : cases) {
        EXPECT_EQ(choice.storageValue(), text);
        EXPECT_EQ(HotkeyChoice::fromStorageValue(text), choice) << text;
    }
    // The number form is accepted even for a choice that has a legacy word, though storageValue
    // would write it back as "rightOption".
    EXPECT_EQ(HotkeyChoice::fromStorageValue("modifier:61"), HotkeyChoice::rightOption());
}

TEST(HotkeyChoiceTest, RefusesTextsThatAreNoAllowedChoice) {
    // Codes 57 and 49 are in no table, and 1 and 32 lie just outside the mouse range of 2 to 31.
    // The others fail on the count of pieces, on the capital letter, on the "a" left after the
    // number, or on having no colon at all.
    for (const char* text : {"modifier:57", "key:49", "mouse:1", "mouse:32", "modifier:", "modifier:61:1",
                             "Modifier:61", "key:12a", "", "banana"})
        EXPECT_EQ(HotkeyChoice::fromStorageValue(text), std::nullopt) << text;
}

TEST(HotkeyChoiceTest, NamesInListsSentencesAndRunningText) {
    using C = HotkeyChoice;
    // One choice with its four wordings side by side, which shows where they differ: for button 3
    // only displayName adds "(side, back)".
    struct Row {
        HotkeyChoice choice;
        const char* displayName;
        const char* symbol;
        const char* compactName;
        const char* mouseName;
    };
    // The factories do not ask isAllowed, so modifier 57 and key 49 can be built here although
    // their stored texts would be refused. They reach the fallback that shows the bare number.
    const Row rows[] = {
        {C::rightOption(), "Right Alt", "Alt", "Right Alt", "Right Alt"},
        {C::modifier(56), "Left Shift", "Shift", "Left Shift", "Left Shift"},
        {C::modifier(55), "Left Super", "Super", "Left Super", "Left Super"},
        {C::modifier(62), "Right Ctrl", "Ctrl", "Right Ctrl", "Right Ctrl"},
        {C::modifier(63), "Fn / Globe (🌐)", "fn", "fn", "Fn / Globe (🌐)"},
        {C::modifier(57), "Key 57", "Key 57", "Key 57", "Key 57"},  // outside the table
        {C::key(96), "F5", "F5", "F5", "F5"},
        {C::key(104), "かな (Kana)", "かな", "かな (Kana)", "かな (Kana)"},
        {C::key(102), "英数 (Eisu)", "英数", "英数 (Eisu)", "英数 (Eisu)"},
        {C::key(110), "Menu key", "Menu key", "Menu key", "Menu key"},
        {C::key(49), "Key 49", "Key 49", "Key 49", "Key 49"},
        {C::mouse(2), "Middle mouse button", "the button", "the middle mouse button", "the middle mouse button"},
        {C::mouse(3), "Mouse button 4 (side, back)", "the button", "mouse button 4", "mouse button 4"},
        {C::mouse(4), "Mouse button 5 (side, forward)", "the button", "mouse button 5", "mouse button 5"},
        {C::mouse(31), "Mouse button 32", "the button", "mouse button 32", "mouse button 32"},
    };
    for (const auto& row : rows) {
        // Adds the stored text to each failure message, as the four checks below do not say which
        // row they belong to.
        SCOPED_TRACE(row.choice.storageValue());
        EXPECT_EQ(row.choice.displayName(), row.displayName);
        EXPECT_EQ(row.choice.symbol(), row.symbol);
        EXPECT_EQ(row.choice.compactName(), row.compactName);
        EXPECT_EQ(row.choice.mouseName(), row.mouseName);
    }
    // 31 is the highest button allowed, and its shown number is one more.
    EXPECT_EQ(HotkeyChoice::fromStorageValue("mouse:31")->displayName(), "Mouse button 32");
}

TEST(HotkeyChoiceTest, CaveatsWordForWord) {
    const std::string shift = "Shift still types capitals: typing while you hold it cancels the dictation. "
                              "“Hold Shift too to send” doesn't apply.";
    // The settings application's name comes from PlatformWords here, while caveat passes a text
    // saying "System Settings" through onLinux; the test holds only while the two agree on the
    // name.
    const std::string media = "On most laptop keyboards this key changes brightness or volume unless you hold fn, or "
                              "turn on “Use F1, F2, etc. keys as standard function keys” in " + PlatformWords::settingsApp() + " → "
                              "Keyboard.";
    const std::string inputMode = "The key still switches the input mode too.";
    const std::string mouse = "The button keeps doing its usual job in other apps too (for example Back in a browser).";
    // nullopt stands for a choice without a note. F12 and F13 sit on either side of the end of the
    // media keys, and button 17 shows that the mouse note does not depend on the number.
    const std::vector<std::pair<HotkeyChoice, std::optional<std::string>>> rows{
        {HotkeyChoice::modifier(56), shift},
        {HotkeyChoice::modifier(60), shift},
        {HotkeyChoice::modifier(63), "In " + PlatformWords::settingsApp() + " → Keyboard, set “Press 🌐 key to” to “Do Nothing”, or "
                                     "your system will also open emoji or its own dictation."},
        {HotkeyChoice::rightOption(), std::nullopt},
        {HotkeyChoice::modifier(62), std::nullopt},
        {HotkeyChoice::key(122), media},  // F1
        {HotkeyChoice::key(111), media},  // F12
        {HotkeyChoice::key(105), std::nullopt},  // F13 is no media key
        {HotkeyChoice::key(104), inputMode},
        {HotkeyChoice::key(102), inputMode},
        {HotkeyChoice::key(114), std::nullopt},
        {HotkeyChoice::mouse(2), mouse},
        {HotkeyChoice::mouse(17), mouse},
    };
    for (const auto& [choice, caveat] : rows) EXPECT_EQ(choice.caveat(), caveat) << choice.storageValue();
}

TEST(HotkeyChoiceTest, ModifierNamesInFixedOrder) {
    // Combining flags with "|" keeps no order, so the order of the names comes from the code under
    // test: the third row lists its flags differently from the expected text.
    const std::pair<uint64_t, const char*> rows[] = {
        {0, "none"},
        {0x40000 | 0x80000, "Ctrl+Alt"},
        {0x100000 | 0x20000 | 0x800000 | 0x80000 | 0x40000, "Ctrl+Alt+Shift+Super+fn"},
        {0x20000, "Shift"},
        {0x10000 | 0x40 | 0x100, "none"},  // Caps Lock and device bits are no modifiers here
    };
    // std::hex makes a failure print the flags in the same base as the rows above.
    for (const auto& [flags, names] : rows) EXPECT_EQ(HotkeyChoice::modifierNames(flags), names) << std::hex << flags;
}

}  // namespace
}  // namespace quendra
