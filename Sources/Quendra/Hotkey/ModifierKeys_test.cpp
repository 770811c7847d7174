/*
 * Checks modifierKeyIsDown for nine modifier keys by their own bits, then for Caps Lock and for
 * two codes that are no modifier.
 */
#include "Sources/Quendra/Hotkey/ModifierKeys.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(ModifierKeysTest, TellsTheTwinKeysApartByTheirOwnBits) {
    struct Row {
        int64_t code;
        uint64_t downBit;
    };
    const Row rows[] = {{54, 0x10}, {55, 0x08}, {56, 0x02}, {58, 0x20}, {59, 0x01},
                        {60, 0x04}, {61, 0x40}, {62, 0x2000}, {63, 0x800000}};
    const uint64_t allSides = 0x10 | 0x08 | 0x02 | 0x20 | 0x01 | 0x04 | 0x40 | 0x2000 | 0x800000;
    for (const auto& row : rows) {
        EXPECT_TRUE(modifierKeyIsDown(row.code, row.downBit)) << row.code;
        // A key must read as up while the eight others are down, so holding one twin cannot pass
        // for holding the other.
        EXPECT_FALSE(modifierKeyIsDown(row.code, allSides & ~row.downBit)) << row.code;
    }
    EXPECT_FALSE(modifierKeyIsDown(61, 0x80000));  // Option without the right key's own bit
    EXPECT_TRUE(modifierKeyIsDown(57, 0));         // Caps Lock always
    EXPECT_FALSE(modifierKeyIsDown(0, allSides));
    EXPECT_FALSE(modifierKeyIsDown(53, allSides));
}

}  // namespace
}  // namespace quendra
