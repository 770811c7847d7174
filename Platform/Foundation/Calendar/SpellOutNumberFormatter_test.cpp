/*
 * Checks the spelled words at ordinary values and at the limits of the English rules, then has
 * several threads use one formatter at once.
 */
#include "Platform/Foundation/Calendar/SpellOutNumberFormatter.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace foundation {
namespace {

TEST(SpellOutNumberFormatter, SpellsWholeNumbersInTheLocalesWords) {
    const SpellOutNumberFormatter english("en_US_POSIX");
    struct Row {
        std::int64_t value;
        const char* words;
    };
    // A null text marks the row whose words are too long to list; only its ending is checked. That
    // value, 10^18 - 1, is the last one written in words, and the next row is the first to come
    // back as digits.
    for (const Row& row : {Row{0, "zero"}, Row{34, "thirty-four"}, Row{-7, "minus seven"},
                           Row{1234, "one thousand two hundred thirty-four"}, Row{1905, "one thousand nine hundred five"},
                           Row{999'999'999'999'999'999, nullptr}, Row{1'000'000'000'000'000'000, "1,000,000,000,000,000,000"}}) {
        const auto words = english.string(row.value);
        ASSERT_TRUE(words) << row.value;
        if (row.words) EXPECT_EQ(*words, row.words);
        else EXPECT_TRUE(words->ends_with("ninety-nine")) << *words;
    }
    EXPECT_EQ(SpellOutNumberFormatter("de_DE").string(21), "ein\u00ADund\u00ADzwanzig");  // soft hyphens
    // The lowest value has no positive counterpart in 64 bits, so this asks only that a result
    // comes back.
    EXPECT_TRUE(english.string(std::numeric_limits<std::int64_t>::min()));
}

TEST(SpellOutNumberFormatter, ThreadsShareOneFormatter) {
    const SpellOutNumberFormatter english("en_US_POSIX");
    const std::vector<std::string> expected{"forty", "forty-one", "forty-two", "forty-three"};
    // One slot per thread, so the counts need no lock of their own.
    std::vector<int> wrong(expected.size(), 0);
    {
        // The jthreads join when this block ends, so all counts are final before they are
        // compared.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < expected.size(); ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) wrong[t] += english.string(40 + std::int64_t(t)) != expected[t];
            });
    }
    EXPECT_EQ(wrong, std::vector<int>(expected.size(), 0));
}

}  // namespace
}  // namespace foundation
