/*
 * Checks that text normalization treats a NUL inside a text as a space, both in the texts passed
 * in and in the rules added. The first test compares each call's result on the two spellings of a
 * text. The second works on a rule list that outlasts a single call, so it empties the list before
 * adding its rule and ends by checking that none is left.
 */
#include "Velomir/Foundation/TextNormLibrary.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velomir {
namespace {

using namespace std::string_literals;

TEST(TextNormLibrary, ReadsEachNulAsASpaceBetweenWords) {
    // The `s` suffix keeps the embedded NULs, which a plain literal would end at; two in a row
    // give two spaces, not one.
    EXPECT_EQ(TextNormLibrary::libraryText("a\0b\0\0c"s), "a b  c");
    EXPECT_EQ(TextNormLibrary::libraryText("plain"), "plain");

    // Every call reads the words after a NUL, as though it were a space.
    using Call = std::function<std::optional<std::string>(std::string_view)>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"tnFst", [](std::string_view text) { return TextNormLibrary::tnFst(text, "en"); }},
        {"tnNormalize", TextNormLibrary::tnNormalize},
        {"tnNormalizeSentence", TextNormLibrary::tnNormalizeSentence},
        {"normalize", TextNormLibrary::normalize},
        {"normalizeSentence", [](std::string_view text) { return TextNormLibrary::normalizeSentence(text); }},
    };
    for (const auto& [name, call] : calls)
        for (const auto& [withNul, withSpace] : std::vector<std::pair<std::string, std::string>>{
                 {"I paid\0$5"s, "I paid $5"}, {"five\0dollars"s, "five dollars"}, {"\0five dollars\0"s, " five dollars "}})
            EXPECT_EQ(call(withNul), call(withSpace)) << name;
    EXPECT_EQ(TextNormLibrary::normalizeSentence("i paid\0five dollars"s), "i paid $5");
    EXPECT_EQ(TextNormLibrary::tnFst("I paid\0$5"s, "en"), "I paid five dollars");
}

TEST(TextNormLibrary, ARuleSpokenWithANulIsTheRuleSpokenWithASpace) {
    TextNormLibrary::clearRules();
    TextNormLibrary::addRule("my\0company"s, "AcMe\0Corp"s);
    EXPECT_EQ(TextNormLibrary::normalizeSentence("at my company"), "at AcMe Corp");
    EXPECT_TRUE(TextNormLibrary::removeRule("my company"));
    EXPECT_EQ(TextNormLibrary::ruleCount(), 0u);
}

}  // namespace
}  // namespace velomir
