#include "Platform/AppKit/ShortcutTable.hpp"

#include <gtest/gtest.h>

#include "Platform/AppKit/Events.hpp"

namespace appkit {
namespace {

TEST(ShortcutTable, DesignShortcutsBecomeTheChordsOfTheAppInFront) {
    struct Case {
        uint16_t keyCode;
        uint64_t flags;
        KeyTarget target;
        std::optional<KeyChord> expected;
    };
    using enum KeyTarget;
    const Case cases[] = {
        {KeyCode::v, ModifierFlag::command, application, KeyChord{"v", ChordModifier::control}},
        {KeyCode::v, ModifierFlag::command, terminal, KeyChord{"v", ChordModifier::control | ChordModifier::shift}},
        {KeyCode::v, ModifierFlag::command, primaryTerminal, KeyChord{"Insert", ChordModifier::shift}},
        {KeyCode::z, ModifierFlag::command, application, KeyChord{"z", ChordModifier::control}},
        {KeyCode::z, ModifierFlag::command, terminal, std::nullopt},  // Ctrl+Z would suspend the job
        {KeyCode::z, ModifierFlag::command, primaryTerminal, std::nullopt},
        {KeyCode::returnKey, 0, application, KeyChord{"Return", 0}},
        {KeyCode::returnKey, 0, terminal, KeyChord{"Return", 0}},
        {KeyCode::returnKey, 0, primaryTerminal, KeyChord{"Return", 0}},
        {KeyCode::v, ModifierFlag::command | ModifierFlag::function, application, KeyChord{"v", ChordModifier::control}},
        {KeyCode::v, ModifierFlag::command | ModifierFlag::shift, application, std::nullopt},
        {KeyCode::v, 0, application, std::nullopt},
        {KeyCode::escape, 0, application, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linuxChord(c.keyCode, c.flags, c.target), c.expected)
            << "key " << c.keyCode << " flags " << c.flags << " target " << int(c.target);
}

TEST(ShortcutTable, APastesModifierIsTheOneItsChordIsHeldWith) {
    using enum KeyTarget;
    EXPECT_EQ(shortcutModifier(*linuxChord(KeyCode::v, ModifierFlag::command, application)), ModifierFlag::control);
    EXPECT_EQ(shortcutModifier(*linuxChord(KeyCode::v, ModifierFlag::command, terminal)), ModifierFlag::control);
    EXPECT_EQ(shortcutModifier(*linuxChord(KeyCode::v, ModifierFlag::command, primaryTerminal)), ModifierFlag::shift);
    EXPECT_EQ(shortcutModifier(KeyChord{"v", ChordModifier::alt | ChordModifier::shift}), ModifierFlag::option);
    EXPECT_EQ(shortcutModifier(KeyChord{"Return", 0}), 0u);
}

// What a poster releases at start: every key the chords press, the modifiers last.
TEST(ShortcutTable, TheKeysReleasedAtStartAreEveryKeyOfTheChords) {
    EXPECT_EQ(chordKeysyms(), (std::vector<std::string>{"v", "Insert", "z", "Return", "Control_L", "Shift_L"}));
}

TEST(ShortcutTable, TerminalsAreKnownByDesktopIdOrWindowClass) {
    struct Case {
        const char* identifier;
        KeyTarget expected;
    };
    const Case cases[] = {
        {"org.gnome.Terminal", KeyTarget::terminal},   {"org.kde.konsole.desktop", KeyTarget::terminal},
        {"foot", KeyTarget::terminal},                 {"Alacritty", KeyTarget::terminal},
        {"org.wezfurlong.wezterm", KeyTarget::terminal}, {"kitty", KeyTarget::terminal},
        {"XTerm", KeyTarget::primaryTerminal},         {"debian-uxterm.desktop", KeyTarget::primaryTerminal},
        {"URxvt", KeyTarget::primaryTerminal},         {"org.mozilla.firefox", KeyTarget::application},
        {"gedit", KeyTarget::application},             {"", KeyTarget::application},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyTargetOf(c.identifier), c.expected) << c.identifier;
        EXPECT_EQ(isTerminalApplication(c.identifier), c.expected != KeyTarget::application) << c.identifier;
    }
    EXPECT_EQ(pasteSource(KeyTarget::primaryTerminal), PasteSource::primarySelection);
    EXPECT_EQ(pasteSource(KeyTarget::terminal), PasteSource::clipboard);
    EXPECT_EQ(pasteSource(KeyTarget::application), PasteSource::clipboard);
}

// The desktop shells, by desktop-file id or window class, take no text; apps and terminals do.
TEST(ShortcutTable, DesktopShellsAreKnownByDesktopIdOrWindowClass) {
    const std::pair<const char*, bool> cases[] = {
        {"org.kde.plasmashell.desktop", true}, {"plasmashell", true},  {"xfdesktop", true},
        {"Xfce4-panel", true},                 {"gnome-shell", false}, {"org.gnome.Shell", false},
        {"org.kde.konsole", false},            {"org.kde.kate", false}, {"plasma-systemmonitor", false},
        {"", false},
    };
    for (const auto& [identifier, shell] : cases) EXPECT_EQ(isDesktopShell(identifier), shell) << identifier;
}

}  // namespace
}  // namespace appkit
