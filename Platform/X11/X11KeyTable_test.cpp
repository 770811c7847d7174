/*
 * Checks the key table's lookups against literal values, with no display opened: keysym to key
 * code, key code to modifier flags, pointer button to button number, and keysym to UTF-8 text.
 */
#include "Platform/X11/X11KeyTable.hpp"

#include <gtest/gtest.h>

#include "Platform/AppKit/Events.hpp"

namespace x11desktop {
namespace {

// Keysym values from X11's keysymdef.h; design codes from the design's virtual key table.
TEST(X11KeyTable, MapsKeysymsToDesignKeyCodes) {
    struct Case {
        uint32_t keysym;
        std::optional<uint16_t> code;
    };
    // Both cases of a letter share a key (0x61 and 0x41 give 0), and 0 is a real code, so an
    // unknown keysym must give nullopt instead.
    const Case cases[] = {
        {0x0061, 0},    {0x0041, 0},   {0x0076, 9},    {0x007a, 6},    {0x0031, 18},   {0xff0d, 36},
        {0xff1b, 53},   {0x0020, 49},  {0xffea, 61},   {0xfe03, 61},   {0xffe9, 58},   {0xffeb, 55},
        {0xffec, 54},   {0xffe3, 59},  {0xffe4, 62},   {0xffe1, 56},   {0xffe2, 60},   {0xffe5, 57},
        {0xffbe, 122},  {0xffca, 105}, {0xffd1, 90},   {0xff63, 114},  {0xff67, 110},  {0xffff, 117},
        {0xff51, 123},  {0xff54, 125}, {0xff8d, 76},   {0x1008ff13, 72}, {0x00e9, std::nullopt},
        {0xfe08, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(designKeyCode(c.keysym), c.code) << std::hex << c.keysym;
}

TEST(X11KeyTable, ModifierKeysCarryTheirFlagAndTheirSidesBit) {
    using namespace appkit::ModifierFlag;
    const std::pair<uint16_t, uint64_t> cases[] = {
        {59, control | 0x01}, {62, control | 0x2000}, {56, shift | 0x02}, {60, shift | 0x04},
        {55, command | 0x08}, {54, command | 0x10},   {58, option | 0x20}, {61, option | 0x40},
        {57, 0},              {9, 0},
    };
    for (auto [code, flags] : cases) EXPECT_EQ(modifierKeyFlags(code), flags) << code;
    // Caps Lock has no flags yet counts as a modifier key, so non-zero flags can't stand in for
    // this check.
    EXPECT_TRUE(isModifierKey(57));
    EXPECT_TRUE(isModifierKey(61));
    EXPECT_FALSE(isModifierKey(105));
}

TEST(X11KeyTable, OtherMouseButtonsCountFromTheMiddleOneAndSkipTheWheel) {
    // X buttons 4 to 7 are the wheel, so the side buttons close the gap: 8 - 5 = 3.
    const std::pair<int, std::optional<int64_t>> cases[] = {
        {1, std::nullopt}, {2, 2}, {3, std::nullopt}, {4, std::nullopt}, {7, std::nullopt}, {8, 3}, {9, 4}, {10, 5},
    };
    for (auto [button, number] : cases) EXPECT_EQ(designButtonNumber(button), number) << button;
}

TEST(X11KeyTable, CharactersOfLatinAndUnicodeKeysyms) {
    EXPECT_EQ(charactersOfKeysym(0x0061), "a");
    EXPECT_EQ(charactersOfKeysym(0x00e9), "\xc3\xa9");            // é
    // Less the 0x01000000 offset this is U+20AC, three bytes in UTF-8; the next one, U+1F600,
    // needs four.
    EXPECT_EQ(charactersOfKeysym(0x010020ac), "\xe2\x82\xac");    // € as a Unicode keysym
    EXPECT_EQ(charactersOfKeysym(0x0101f600), "\xf0\x9f\x98\x80");
    EXPECT_EQ(charactersOfKeysym(0xff0d), "\r");
    EXPECT_EQ(charactersOfKeysym(0xffea), "");
}

}  // namespace
}  // namespace x11desktop
