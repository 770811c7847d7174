#include "Platform/NaturalLanguage/SentenceTokenizer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace naturallanguage {
namespace {

std::vector<std::string> sentencesOf(std::string_view text) {
    std::vector<std::string> out;
    for (TextRange range : sentenceRanges(text)) out.emplace_back(text.substr(range.start, range.end - range.start));
    return out;
}

TEST(SentenceTokenizer, CutsAtSentenceEndsAndKeepsTheSpaceAfterEach) {
    struct Row { const char* text; std::vector<std::string> sentences; };
    const Row rows[] = {
        {"Hello there. How are you? Fine!", {"Hello there. ", "How are you? ", "Fine!"}},
        {"Version 1.5 is out, e.g. for Linux. Try it.", {"Version 1.5 is out, e.g. for Linux. ", "Try it."}},
        {"Zürich liegt am See. Ça va?", {"Zürich liegt am See. ", "Ça va?"}},  // byte offsets past "ü", "Ç"
        {"First line\nSecond line", {"First line\n", "Second line"}},
        {"   ", {"   "}},
        {"", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(sentencesOf(row.text), row.sentences) << row.text;
}

TEST(SentenceTokenizer, InvalidBytesStillCoverTheWholeText) {
    const std::string text = "Bad \xff byte. Next one.";
    auto ranges = sentenceRanges(text);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges.front().start, 0u);
    EXPECT_EQ(ranges.back().end, text.size());
    EXPECT_EQ(ranges[0].end, ranges[1].start);
}

}  // namespace
}  // namespace naturallanguage
