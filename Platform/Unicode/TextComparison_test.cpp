/*
 * Checks accent-blind search, case-only search and file-name order against fixed examples. The
 * non-ASCII samples are spelled as UTF-8 byte escapes, so composed and decomposed forms stay
 * distinct in the source.
 */
#include "Platform/Unicode/TextComparison.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace unicode {
namespace {

TEST(TextComparisonTest, SearchIgnoresCaseAndAccents) {
    // The literal is split before the last "e" because a hex escape takes in every hex digit that
    // follows it, and "e" is one.
    EXPECT_TRUE(containsIgnoringCaseAndDiacritics("Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9""e", "creme brul"));  // Crème Brûlée
    EXPECT_TRUE(containsIgnoringCaseAndDiacritics("kubernetes", "BERN"));
    EXPECT_TRUE(containsIgnoringCaseAndDiacritics("anything", ""));
    // A blank in the query has to match a blank in the text, so "kube net" is not found.
    EXPECT_FALSE(containsIgnoringCaseAndDiacritics("Kubernetes", "kube net"));
}

TEST(TextComparisonTest, CaseOnlySearchKeepsAccents) {
    struct Case { const char* text; const char* query; bool found; };
    const std::vector<Case> cases{
        {"Caf\xC3\xA9 au lait", "CAF\xC3\x89", true},     // café / CAFÉ
        {"Caf\xC3\xA9 au lait", "cafe", false},             // the accent counts
        {"Cafe\xCC\x81", "caf\xC3\xA9", true},             // decomposed é finds composed
        {"Stra\xC3\x9F" "e", "STRASSE", true},                // full folding: ß is ss
        {"anything", "", true},
        {"two  blanks", "  ", true},
        {"one blank", "  ", false},
    };
    // The streamed text and query tell which row failed.
    for (const auto& c : cases) EXPECT_EQ(containsIgnoringCase(c.text, c.query), c.found) << c.text << " / " << c.query;
}

TEST(TextComparisonTest, FileNameOrder) {
    std::vector<std::string> names{"item 10", "Item 2", "apple", "Banana", "item 1"};
    // standardLess must be a strict weak ordering to be used here.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return standardLess(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "item 1", "Item 2", "item 10"}));
    EXPECT_FALSE(standardLess("Apple", "apple"));  // the same but for capitals: neither first
    EXPECT_FALSE(standardLess("apple", "Apple"));
}

}  // namespace
}  // namespace unicode
