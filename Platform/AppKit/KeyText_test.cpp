#include "Platform/AppKit/KeyText.hpp"

#include <gtest/gtest.h>

#include "Platform/AppKit/Events.hpp"

namespace appkit {
namespace {

using namespace ModifierFlag;

TEST(KeyText, PostedShortcutsReadAsTheKeysTheAppGets) {
    struct Case {
        uint16_t keyCode;
        uint64_t flags;
        KeyTarget target;
        std::optional<std::string> expected;
    };
    using enum KeyTarget;
    const Case cases[] = {
        {KeyCode::v, command, application, "Ctrl+V"},
        {KeyCode::v, command, terminal, "Ctrl+Shift+V"},
        {KeyCode::v, command, primaryTerminal, "Shift+Insert"},
        {KeyCode::z, command, application, "Ctrl+Z"},
        {KeyCode::z, command, terminal, std::nullopt},  // nothing is posted: Ctrl+Z suspends the job
        {KeyCode::returnKey, 0, terminal, "Return"},
        {KeyCode::escape, 0, application, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyText::posted(c.keyCode, c.flags, c.target), c.expected)
            << "key " << c.keyCode << " target " << int(c.target);

    // The constants running texts are written with are the posted keys.
    EXPECT_EQ(KeyText::posted(KeyCode::v, command, application), std::string(KeyText::paste));
    EXPECT_EQ(KeyText::posted(KeyCode::v, command, terminal), std::string(KeyText::terminalPaste));
    EXPECT_EQ(KeyText::posted(KeyCode::z, command, application), std::string(KeyText::undo));
    EXPECT_EQ(KeyText::menuKey("a", command), KeyText::selectAll);
}

TEST(KeyText, TheClipboardsPasteKeyFollowsTheAppInFront) {
    EXPECT_EQ(KeyText::clipboardPasteFor("org.gnome.TextEditor"), "Ctrl+V");
    EXPECT_EQ(KeyText::clipboardPasteFor("org.kde.konsole.desktop"), "Ctrl+Shift+V");
    EXPECT_EQ(KeyText::clipboardPasteFor("foot"), "Ctrl+Shift+V");
    EXPECT_EQ(KeyText::clipboardPasteFor("XTerm"), std::nullopt);  // Shift+Insert reads the primary selection
    EXPECT_EQ(KeyText::clipboardPasteFor(""), "Ctrl+V");
}

TEST(KeyText, MenuKeysAndHeldKeysNameLinuxModifiers) {
    struct Case {
        std::string shown, expected;
    };
    const Case cases[] = {
        // Menus bind Command and Control alike to Ctrl.
        {KeyText::menuKey("q", command), "Ctrl+Q"},
        {KeyText::menuKey(",", command), "Ctrl+,"},
        {KeyText::menuKey("v", control | option), "Ctrl+Alt+V"},
        {KeyText::menuKey("d", command | shift), "Ctrl+Shift+D"},
        {KeyText::menuKey("", command), ""},
        // Held on the keyboard, Command is the Super key; the order is Ctrl, Alt, Shift, Super, fn.
        {KeyText::held(control | option, "W"), "Ctrl+Alt+W"},
        {KeyText::held(command | shift | control), "Ctrl+Shift+Super"},
        {KeyText::held(option | function), "Alt+fn"},
        {KeyText::held(0, "F13"), "F13"},
        {KeyText::held(0), ""},
        {KeyText::chord({"Insert", ChordModifier::shift}), "Shift+Insert"},
        {KeyText::chord({"z", ChordModifier::control | ChordModifier::alt}), "Ctrl+Alt+Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
    EXPECT_EQ(KeyText::heldModifier(option), "Alt");
    EXPECT_EQ(KeyText::heldModifier(command), "Super");
    EXPECT_EQ(KeyText::heldModifier(control | option), "");
}

}  // namespace
}  // namespace appkit
