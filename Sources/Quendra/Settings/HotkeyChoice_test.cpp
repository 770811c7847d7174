#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(HotkeyChoiceTest, StoredTextsRoundTrip) {
    const std::vector<std::pair<HotkeyChoice, std::string>> cases{
        {HotkeyChoice::rightOption(), "rightOption"}, {HotkeyChoice::modifier(55), "modifier:55"},
        {HotkeyChoice::key(122), "key:122"}, {HotkeyChoice::mouse(2), "middleMouse"},
        {HotkeyChoice::mouse(31), "mouse:31"}, {HotkeyChoice::modifier(63), "fn"}};
    for (const auto& [choice, text] : cases) {
        EXPECT_EQ(choice.storageValue(), text);
        EXPECT_EQ(HotkeyChoice::fromStorageValue(text), choice) << text;
    }
    EXPECT_EQ(HotkeyChoice::fromStorageValue("modifier:61"), HotkeyChoice::rightOption());
}

TEST(HotkeyChoiceTest, RefusesTextsThatAreNoAllowedChoice) {
    for (const char* text : {"modifier:57", "key:49", "mouse:1", "mouse:32", "modifier:", "modifier:61:1",
                             "Modifier:61", "key:12a", "", "banana"})
        EXPECT_EQ(HotkeyChoice::fromStorageValue(text), std::nullopt) << text;
}

}  // namespace
}  // namespace quendra
