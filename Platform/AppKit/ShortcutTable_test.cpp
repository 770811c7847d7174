#include "Platform/AppKit/ShortcutTable.hpp"

#include <gtest/gtest.h>

#include "Platform/AppKit/Events.hpp"

namespace appkit {
namespace {

TEST(ShortcutTable, DesignShortcutsBecomeLinuxChords) {
    struct Case {
        uint16_t keyCode;
        uint64_t flags;
        bool terminal;
        std::optional<KeyChord> expected;
    };
    const Case cases[] = {
        {KeyCode::v, ModifierFlag::command, false, KeyChord{"v", ChordModifier::control}},
        {KeyCode::v, ModifierFlag::command, true, KeyChord{"v", ChordModifier::control | ChordModifier::shift}},
        {KeyCode::z, ModifierFlag::command, false, KeyChord{"z", ChordModifier::control}},
        {KeyCode::z, ModifierFlag::command, true, std::nullopt},  // Ctrl+Z would suspend the job
        {KeyCode::returnKey, 0, false, KeyChord{"Return", 0}},
        {KeyCode::returnKey, 0, true, KeyChord{"Return", 0}},
        {KeyCode::v, ModifierFlag::command | ModifierFlag::function, false, KeyChord{"v", ChordModifier::control}},
        {KeyCode::v, ModifierFlag::command | ModifierFlag::shift, false, std::nullopt},
        {KeyCode::v, 0, false, std::nullopt},
        {KeyCode::escape, 0, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linuxChord(c.keyCode, c.flags, c.terminal), c.expected)
            << "key " << c.keyCode << " flags " << c.flags << " terminal " << c.terminal;
}

TEST(ShortcutTable, TerminalsAreKnownByDesktopIdOrWindowClass) {
    EXPECT_TRUE(isTerminalApplication("org.gnome.Terminal"));
    EXPECT_TRUE(isTerminalApplication("org.kde.konsole.desktop"));
    EXPECT_TRUE(isTerminalApplication("XTerm"));
    EXPECT_FALSE(isTerminalApplication("org.mozilla.firefox"));
    EXPECT_FALSE(isTerminalApplication(""));
}

}  // namespace
}  // namespace appkit
