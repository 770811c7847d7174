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
        {"a\r\r\nb\n\r", {"a", "\r", "\r\n", "b", "\n", "\r"}},       // only CR LF joins ASCII
        {"\r\n\xC3\xA9\r\n", {"\r\n", "\xC3\xA9", "\r\n"}},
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

TEST(UnicodeTextTest, EqualIgnoringCaseComparesWholeTextsCanonically) {
    EXPECT_TRUE(equalIgnoringCase("Kubernetes", "kUBERNETES"));
    EXPECT_TRUE(equalIgnoringCase("\xC3\x89t\xC3\xA9", "E\xCC\x81T\xC3\x89"));  // été, decomposed and upper
    EXPECT_FALSE(equalIgnoringCase("cafe", "caf\xC3\xA9"));                   // accents count
    EXPECT_FALSE(equalIgnoringCase("Kubernetes ", "Kubernetes"));              // no trimming
}

TEST(UnicodeTextTest, CodePointsCaseTrimSplitAndJoin) {
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(trimmed(", –a, b—,", U" ,–—"), "a, b");
    EXPECT_EQ(trimmedWhitespace("\n\t a b \u00A0\n"), "a b");
    EXPECT_EQ(trimmedWhitespace("\u3000\u2028 \u0085"), "");
    EXPECT_EQ(trimmedWhitespace("\u00E9 \u2003"), "\u00E9");
    EXPECT_EQ(trimmedWhitespace(" a\xFF "), "a\uFFFD");  // malformed bytes read as U+FFFD
    EXPECT_EQ(trimmedSpaces("\t \u00A0a b\u3000 \n"), "a b\u3000 \n");
    EXPECT_EQ(trimmedSpaces("\n a \t"), "\n a");
    EXPECT_EQ(trimmedWhitespaceAndPunctuation("\n «über», alles!\n"), "über», alles");
    EXPECT_EQ(droppingLeading(" ,. a, b. ", isWhitespaceOrPunctuation), "a, b. ");
    EXPECT_EQ(droppingLeading("$5", isWhitespaceOrPunctuation), "$5");  // a symbol stops it
    EXPECT_EQ(droppingAll("«O'Brien»,\u00A0Dr. \u2014 co-op!", isPunctuation), "OBrien\u00A0Dr  coop");
    EXPECT_EQ(droppingAll("$5 + 3", isPunctuation), "$5 + 3");  // symbols are not punctuation
    EXPECT_EQ(splitOmittingEmpty(" a  b ", ' '), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitAtAnyOf("a. b!?c", ".!?"), (std::vector<std::string>{"a", " b", "c"}));
    EXPECT_EQ(joined({"a", "b", "c"}, "; "), "a; b; c");
    EXPECT_EQ(splitAtWhitespace("a\n b\tc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(replacingOccurrences("a..b...", "..", "."), "a.b..");
    EXPECT_EQ(utf8(codePoints("ok \xff")), "ok \uFFFD");
}

TEST(UnicodeTextTest, NumericValueTakesInIdeographsThatCategoryNLeavesOut) {
    for (char32_t c : {U'7', U'\u0663', U'\u00BD', U'\u00B2', U'\u4E09'}) EXPECT_TRUE(hasNumericValue(c)) << static_cast<unsigned>(c);
    EXPECT_FALSE(isNumber(U'\u4E09'));  // 三 is a letter with a numeric value
    for (char32_t c : {U'a', U'-', U' '}) EXPECT_FALSE(hasNumericValue(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(numericValue(U'\uFF17'), 7.0);
    EXPECT_EQ(numericValue(U'\u00BD'), 0.5);
    EXPECT_EQ(numericValue(U'\u4E09'), 3.0);
    EXPECT_EQ(numericValue(U'a'), std::nullopt);
}

TEST(UnicodeTextTest, AlphabeticAndEmojiPropertiesDifferFromTheCategories) {
    struct Row {
        char32_t c;
        bool alphabetic, emoji, emojiPresentation;
    };
    for (const Row& row : {Row{U'a', true, false, false}, Row{U'\u2164', true, false, false},  // Ⅴ, category Nl
                           Row{U'\u0301', false, false, false}, Row{U'7', false, true, false},
                           Row{U'#', false, true, false}, Row{U'\u00A9', false, true, false},
                           Row{U'\U0001F600', false, true, true}, Row{U'\u231A', false, true, true},
                           Row{U'-', false, false, false}}) {
        EXPECT_EQ(isAlphabetic(row.c), row.alphabetic) << std::hex << unsigned(row.c);
        EXPECT_EQ(isEmoji(row.c), row.emoji) << std::hex << unsigned(row.c);
        EXPECT_EQ(isEmojiPresentation(row.c), row.emojiPresentation) << std::hex << unsigned(row.c);
    }
}

TEST(UnicodeTextTest, DecompositionSplitsOffTheDiacriticsButKeepsCompatibilityForms) {
    EXPECT_EQ(normalizedNFD("\u00E0\u00E7"), "a\u0300c\u0327");  // à ç
    EXPECT_EQ(normalizedNFD("\uFB01"), "\uFB01");                 // the fi ligature stays
    EXPECT_EQ(normalizedNFD("\u00DF"), "\u00DF");                 // ß has no decomposition
    for (char32_t c : {U'\u0300', U'\u0308', U'\u0327', U'\u02C6'}) EXPECT_TRUE(isDiacritic(c)) << std::hex << unsigned(c);
    for (char32_t c : {U'a', U'\u00F1', U'-', U'\u0153'}) EXPECT_FALSE(isDiacritic(c)) << std::hex << unsigned(c);
}

TEST(UnicodeTextTest, CanonicalEquivalenceCountsAndEncodings) {
    EXPECT_TRUE(canonicallyEqual("cafe\u0301", "caf\u00e9"));
    EXPECT_FALSE(canonicallyEqual("Caf\u00e9", "caf\u00e9"));
    EXPECT_EQ(normalizedNFC("e\u0301"), "\u00e9");
    EXPECT_EQ(characterCount("a\r\nb"), 3u);
    EXPECT_EQ(characterCount("e\u0301\U0001F44D\U0001F3FD"), 2u);
    EXPECT_TRUE(isValidUTF8("caf\u00e9"));
    for (const char* bad : {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"})
        EXPECT_FALSE(isValidUTF8(bad)) << bad;
    EXPECT_EQ(utf8FromLatin1("caf\xe9 \xff"), "caf\u00e9 \u00ff");
}

TEST(UnicodeTextTest, TextForATerminalHasNoControlCharacterOrMalformedByte) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"1.2.3 caf\u00e9 \u65e5\u672c", "1.2.3 caf\u00e9 \u65e5\u672c"},
        {"\x1b[2J\x1b]0;title\x07", "\uFFFD[2J\uFFFD]0;title\uFFFD"},
        {"1.0\r\nupdate available: x\t", "1.0\uFFFD\uFFFDupdate available: x\uFFFD"},
        {"a\x7f\u009b31m\u0085b", "a\uFFFD\uFFFD31m\uFFFDb"},
        {std::string("nul\0\xc2\x9b\xff", 7), "nul\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& row : rows) EXPECT_EQ(replacingControlCharacters(row.in), row.out) << row.in;
}

TEST(UnicodeTextTest, CompatibilityFormsAndDiacriticFolding) {
    const struct {
        std::string text, nfkc, nfkd, folded;
    } rows[] = {
        {"\uFF28\uFF25\uFF2C\uFF2C\uFF2F", "HELLO", "HELLO", "\uFF28\uFF25\uFF2C\uFF2C\uFF2F"},  // full-width
        {"\uFB01x\u00B2", "fix2", "fix2", "\uFB01x\u00B2"},                 // ligature, superscript
        {"Caf\u00E9", "Caf\u00E9", "Cafe\u0301", "Cafe"},                   // composed accent
        {"Cafe\u0301", "Caf\u00E9", "Cafe\u0301", "Cafe"},                  // decomposed accent
        {"\u1EC7", "\u1EC7", "e\u0323\u0302", "e"},                         // two marks, in canonical order
        {"\u00D8resund stra\u00DFe", "\u00D8resund stra\u00DFe", "\u00D8resund stra\u00DFe",
         "\u00D8resund stra\u00DFe"},  // no mark in them
        {"\uD55C", "\uD55C", "\u1112\u1161\u11AB", "\uD55C"},  // Hangul: jamo apart, composed back
        {"plain", "plain", "plain", "plain"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(normalizedNFKC(row.text), row.nfkc) << row.text;
        EXPECT_EQ(normalizedNFKD(row.text), row.nfkd) << row.text;
        EXPECT_EQ(foldingDiacritics(row.text), row.folded) << row.text;
    }
}

TEST(UnicodeTextTest, CharacterClassesFollowTheGeneralCategories) {
    const struct {
        char32_t c;
        bool controlOrFormat, spaceSeparator, letter, mark;
    } rows[] = {
        {U'\t', true, false, false, false},     {U'\n', true, false, false, false},
        {U'\u200B', true, false, false, false}, {U'\uFEFF', true, false, false, false},  // Cf
        {U' ', false, true, false, false},       {U'\u00A0', false, true, false, false},
        {U'\u2028', false, false, false, false},                                         // Zl
        {U'a', false, false, true, false},       {U'\u00E9', false, false, true, false},
        {U'\u0301', false, false, false, true}, {U'\u0903', false, false, false, true},  // Mn, Mc
        {U'7', false, false, false, false},      {U'-', false, false, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isControlOrFormat(row.c), row.controlOrFormat) << std::hex << unsigned(row.c);
        EXPECT_EQ(isSpaceSeparator(row.c), row.spaceSeparator) << std::hex << unsigned(row.c);
        EXPECT_EQ(isLetter(row.c), row.letter) << std::hex << unsigned(row.c);
        EXPECT_EQ(isMark(row.c), row.mark) << std::hex << unsigned(row.c);
    }
}

}  // namespace
}  // namespace unicode
