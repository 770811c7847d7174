/*
 * Checks what a BKTree finds and how its nodes hang together. Small helpers build terms from plain
 * strings and reduce search results to sorted pairs, so the tests compare values whatever order
 * the tree returns them in. Some tests hold the results against written-out rows or a linear scan
 * with the same edit distance; others follow the child indices through nodes() to check the shape.
 */
#include "Velomir/ASR/Vocabulary/BKTree.hpp"

#include "Velomir/Foundation/StringUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {

// The key is passed separately because nothing here lower-cases the text; a caller has to supply
// it already in lower case.
CustomVocabularyTerm term(const std::string& text, const std::string& lowercased) {
    CustomVocabularyTerm result;
    result.text = text;
    result.textLowercased = lowercased;
    return result;
}

std::vector<CustomVocabularyTerm> terms(std::initializer_list<const char*> texts) {
    std::vector<CustomVocabularyTerm> result;
    for (const char* text : texts) result.push_back(term(text, text));
    return result;
}

// (key, distance) pairs sorted, since the order of search results carries no meaning.
std::vector<std::pair<std::string, int>> found(const BKTree& tree, const char* query, int max) {
    std::vector<std::pair<std::string, int>> keys;
    // Duplicate keys stay as separate pairs, so a term that is lost or returned once too often
    // changes the comparison.
    for (const auto& result : tree.search(query, max))
        keys.emplace_back(result.normalizedText, result.distance);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(BKTreeTest, EmptyTreeFindsNothing) {
    BKTree tree(std::vector<CustomVocabularyTerm>{});
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.termCount(), 0u);
    EXPECT_TRUE(tree.search("", 5).empty());
    EXPECT_TRUE(tree.search("word", 5).empty());
}

TEST(BKTreeTest, SearchFindsExactlyTheTermsWithinTheDistance) {
    const BKTree tree(terms({"book", "books", "cake", "boo", "cape", "cart", "boon", "cook", "book"}));
    EXPECT_EQ(tree.termCount(), 9u);
    using Found = std::vector<std::pair<std::string, int>>;
    struct Row {
        const char* query;
        int max;
        Found expected;
    };
    // For "bok", one replacement gives boo and one insertion gives book, while boon and cook need
    // two edits and stay out.
    const Row rows[] = {
        {"book", 0, {{"book", 0}, {"book", 0}}},  // duplicates stay separate terms
        {"BOOK", 0, {{"book", 0}, {"book", 0}}},
        {"bok", 1, {{"boo", 1}, {"book", 1}, {"book", 1}}},
        {"caqe", 1, {{"cake", 1}, {"cape", 1}}},
        {"zzzzzz", 2, {}},
        {"book", -1, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(found(tree, row.query, row.max), row.expected) << row.query;
}

TEST(BKTreeTest, SearchAgreesWithALinearScan) {
    const auto vocabulary = terms({"alpha", "alpine", "alps", "delta", "deltas", "gamma", "gammon",
                                   "kappa", "lambda", "lamb", "omega", "omicron", "alpha"});
    const BKTree tree(vocabulary);
    // "x" occurs in none of these words and the shortest has four letters, so its distance is at
    // least 4 and it has to find nothing up to 3.
    for (const char* query : {"alph", "delt", "gamm", "lam", "omeg", "x", "kapa", "alpacas"}) {
        for (int max = 0; max <= 3; ++max) {
            std::vector<std::pair<std::string, int>> expected;
            for (const auto& candidate : vocabulary) {
                int d = int(StringUtils::levenshteinDistance(query, candidate.textLowercased));
                if (d <= max) expected.emplace_back(candidate.textLowercased, d);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found(tree, query, max), expected) << query << " within " << max;
        }
    }
}

TEST(BKTreeTest, ChildrenHoldTheirDistanceToTheParent) {
    const BKTree tree(terms({"data", "date", "gate", "data", "dots", "d\xC3\xA4ta"}));
    const auto& nodes = tree.nodes();
    // The repeated "data" needs a node of its own. The assertion also ends the test before front()
    // could be called on an empty list.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes.front().normalizedText, "data");  // the first term is the root
    // The rule has to hold below the root too: gate and dots are both 2 from data, so they share a
    // branch, where their own distance, 3, is the key.
    for (const auto& node : nodes)
        for (const auto& [key, child] : node.children)
            EXPECT_EQ(int(StringUtils::levenshteinDistance(node.normalizedText,
                                                          nodes[child].normalizedText)),
                      key);
}

TEST(BKTreeTest, TheFirstTermOfEachGroupBecomesItsNode) {
    const BKTree tree(terms({"cat", "bat", "cart", "dog"}));
    const auto& nodes = tree.nodes();
    // Null stands for a missing child, so the assertions below can fail before a pointer is
    // followed.
    const auto child = [&](const BKTree::Node& node, int key) -> const BKTree::Node* {
        const auto found = node.children.find(key);
        return found == node.children.end() ? nullptr : &nodes[found->second];
    };
    const auto& root = nodes.front();
    EXPECT_EQ(root.normalizedText, "cat");
    EXPECT_EQ(root.children.size(), 2u);
    const auto* bat = child(root, 1);
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->normalizedText, "bat");
    // cart is 1 from cat, but bat already holds that place, so cart goes below bat under its
    // distance to bat: one replacement and one insertion, 2.
    ASSERT_NE(child(*bat, 2), nullptr);
    EXPECT_EQ(child(*bat, 2)->normalizedText, "cart");
    ASSERT_NE(child(root, 3), nullptr);
    EXPECT_EQ(child(root, 3)->normalizedText, "dog");
    EXPECT_EQ(found(tree, "Cat", 1), (std::vector<std::pair<std::string, int>>{{"bat", 1}, {"cart", 1}, {"cat", 0}}));
}

TEST(BKTreeTest, ResultsCarryTheWholeTermAndQueriesAreLowerCasedFully) {
    auto accented = term("\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9");  // Été / été
    accented.weight = 2.5f;
    accented.aliases = std::vector<std::string>{"summer"};
    const BKTree tree({accented});
    EXPECT_TRUE(tree.nodes().front().children.empty());
    // Lower-casing ASCII letters alone would leave both accented capitals as they are, at distance
    // 2, and a search within 0 would miss.
    const auto results = tree.search("\xC3\x89T\xC3\x89", 0);  // ÉTÉ
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].term, accented);
    EXPECT_EQ(results[0].distance, 0);
    EXPECT_EQ(tree.search("\xC3\xA9t", 1).size(), 1u);  // one character away, not two bytes
    // One character against three needs at least two edits.
    EXPECT_TRUE(tree.search("e", 1).empty());
}

}  // namespace
}  // namespace velomir
