/*
 * Runs one set of expectations on the ASCII helpers, first in the locale the test process already
 * has and then once for each national locale in a list. Because both tests call the same function,
 * a helper that began to follow the locale would pass the first and fail the second. The inputs
 * therefore include bytes above 0x7F, which a locale may take for letters or blanks.
 */
#include "Platform/Foundation/AsciiText.hpp"

#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

void expectAsciiRules() {
    EXPECT_EQ(asciiLowercased("IF-NONE-MATCH"), "if-none-match");
    EXPECT_EQ(asciiLowercased("TITLE.WAV"), "title.wav");
    // "İSTANBUL" and "ÄÖÜ": the UTF-8 sequences stay; only the ASCII letters change.
    EXPECT_EQ(asciiLowercased("\xC4\xB0STANBUL"), "\xC4\xB0stanbul");
    // Each letter is the byte 0xC3 followed by 0x84, 0x96 or 0x9C. None of these lies in A-Z, so
    // all six bytes pass through.
    EXPECT_EQ(asciiLowercased("\xC3\x84\xC3\x96\xC3\x9C"), "\xC3\x84\xC3\x96\xC3\x9C");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Content-Disposition", "CONTENT-DISPOSITION"));
    EXPECT_TRUE(equalsIgnoringAsciiCase("x-linked-size", "X-Linked-Size"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("link", "lınk"));  // dotless i is no 'i'
    // A common prefix is not enough: the sizes, 4 and 5, are compared before any character.
    EXPECT_FALSE(equalsIgnoringAsciiCase("etag", "etags"));

    struct Class {
        char c;
        bool digit, alpha, space, hex;
    };
    // The rows sit at the edges of the ranges: 'F' is the last hex letter and 'g' the first letter
    // past them, while tab and carriage return end the run of control characters that count as
    // space. In Latin-1, 0xA0 is a no-break space and 0xE4 and 0xC4 are letters, yet here they
    // belong to no class.
    const Class classes[] = {
        {'0', true, false, false, true},   {'9', true, false, false, true},  {'a', false, true, false, true},
        {'F', false, true, false, true},   {'g', false, true, false, false}, {'I', false, true, false, false},
        {' ', false, false, true, false},  {'\t', false, false, true, false}, {'\r', false, false, true, false},
        {'\v', false, false, true, false}, {'_', false, false, false, false}, {'\xA0', false, false, false, false},
        {'\xE4', false, false, false, false}, {'\xC4', false, false, false, false},
    };
    for (const Class& k : classes) {
        // The cast makes a failure on 0xA0 print 160, not a negative number where char is signed.
        EXPECT_EQ(isAsciiDigit(k.c), k.digit) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(isAsciiAlpha(k.c), k.alpha) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(isAsciiAlphanumeric(k.c), k.alpha || k.digit) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(isAsciiSpace(k.c), k.space) << int(static_cast<unsigned char>(k.c));
        EXPECT_EQ(isAsciiHexDigit(k.c), k.hex) << int(static_cast<unsigned char>(k.c));
    }
}

TEST(AsciiText, ClassesAndCaseOfAsciiOnly) { expectAsciiRules(); }

class AsciiTextUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(AsciiTextUnderLocale, IgnoresTheProcessLocale) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    expectAsciiRules();
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, AsciiTextUnderLocale, ::testing::ValuesIn(testing::kNationalLocales),
                         testing::localeTestName);

}  // namespace
}  // namespace foundation
