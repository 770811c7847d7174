#include "Velomir/Foundation/StringUtils.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(StringUtilsTest, LevenshteinDistanceCountsCharacterEdits) {
    struct Row {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    const Row rows[] = {
        {"kitten", "sitting", 3},
        {"", "abc", 3},
        {"abc", "", 3},
        {"", "", 0},
        {"same", "same", 0},
        {"flaw", "lawn", 2},
        {"ab", "ba", 2},                                  // a swap is two edits, not one
        {"\xC3\xA9", "e\xCC\x81", 0},                      // precomposed é vs e + combining acute
        {"caf\xC3\xA9", "cafe", 1},                        // one character, though two bytes
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D", 1},  // a modifier makes one character
    };
    for (const auto& row : rows) {
        EXPECT_EQ(StringUtils::levenshteinDistance(row.a, row.b), row.distance)
            << row.a << " / " << row.b;
        EXPECT_EQ(StringUtils::levenshteinDistance(row.b, row.a), row.distance);
    }
}

TEST(StringUtilsTest, EditDistanceWorksOnAnySequence) {
    EXPECT_EQ(StringUtils::editDistance(std::vector<int>{1, 2, 3, 4}, std::vector<int>{1, 3, 4, 5}), 2u);
    EXPECT_EQ(StringUtils::editDistance(std::string_view("sunday"), std::string_view("saturday")), 3u);
    // Sequences longer than a word, on either side: one inserted, one changed, one dropped.
    const std::string longer(100, 'a');
    std::string edited = longer;
    edited.insert(10, "b");
    edited[70] = 'c';
    edited.erase(90, 1);
    edited.insert(95, "dd");
    EXPECT_EQ(StringUtils::editDistance(std::string_view(longer), std::string_view(edited)), 4u);
    EXPECT_EQ(StringUtils::editDistance(std::string_view("aaa"), std::string_view(longer)), 97u);
    EXPECT_EQ(StringUtils::editDistance(std::string_view(longer), std::string_view("xa")), 99u);
}

}  // namespace
}  // namespace velomir
