#include "Platform/Unicode/UnicodeText.hpp"

#include <gtest/gtest.h>

namespace unicode {
namespace {

TEST(UnicodeTextTest, CharactersAreGraphemeClustersInCanonicalForm) {
    struct Row {
        const char* text;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"", {}},
        {"abc", {"a", "b", "c"}},
        {"e\xCC\x81t\xC3\xA9", {"\xC3\xA9", "t", "\xC3\xA9"}},          // decomposed é joins NFC é
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}},  // 👍🏽
        {"\r\n", {"\r\n"}},
        {"a\xFF", {"a", "\xEF\xBF\xBD"}},                               // invalid byte -> U+FFFD
    };
    for (const auto& row : rows) EXPECT_EQ(characters(row.text), row.expected) << row.text;
}

TEST(UnicodeTextTest, LowercasedUsesTheFullMapping) {
    EXPECT_EQ(lowercased("DATA"), "data");
    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");        // ÉTÉ
    EXPECT_EQ(lowercased("\xC4\xB0"), "i\xCC\x87");                      // İ -> i + dot above
    EXPECT_EQ(lowercased("\xCE\xA3\xCE\x9F\xCE\xA3"), "\xCF\x83\xCE\xBF\xCF\x82");  // final sigma
}

}  // namespace
}  // namespace unicode
