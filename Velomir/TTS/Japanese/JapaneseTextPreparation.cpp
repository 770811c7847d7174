/*
 * Spells the numbers in Japanese text out in kana and evens out dashes and katakana forms.
 * preprocess rewrites dashes and small katakana, normalizes the whole text, then hands each run of
 * ASCII digits to readDigits, which cleans the run and passes up to nine digits on to readNumber.
 * readNumber picks tens, hundreds, thousands or large by length; these build on one another and on
 * one constant table. normalizeJapaneseForLanguage stands apart: it leaves digits as digits and
 * normalizes half-width kana alone.
 */
#include "Velomir/TTS/Japanese/JapaneseTextPreparation.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <map>

namespace velomir::JapaneseCutlet {
namespace {

// Keys are strings, not numbers, so that "01000" can hold いっせん beside せん under "1000".
const std::map<std::string, std::string, std::less<>>& numerals() {
    static const std::map<std::string, std::string, std::less<>> table{
        {".", "てん"},        {"0", "ゼロ"},         {"1", "いち"},      {"2", "に"},          {"3", "さん"},
        {"4", "よん"},        {"5", "ご"},           {"6", "ろく"},      {"7", "なな"},        {"8", "はち"},
        {"9", "きゅう"},      {"10", "じゅう"},      {"100", "ひゃく"},  {"1000", "せん"},     {"10000", "まん"},
        {"100000000", "おく"}, {"300", "さんびゃく"}, {"600", "ろっぴゃく"}, {"800", "はっぴゃく"},
        {"3000", "さんぜん"}, {"8000", "はっせん"},   {"01000", "いっせん"}};
    return table;
}

// A missing key gives an empty string, which joinedParts drops without leaving a double space.
std::string reading(std::string_view key) {
    auto it = numerals().find(key);
    return it == numerals().end() ? std::string() : it->second;
}

std::string digit(char d) { return reading(std::string(1, d)); }

std::string joinedParts(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

// A leading zero falls through to the bare digit, so 05 reads ご. Two zeros would read ゼロ; hundreds
// and thousands rule that pair out before calling.
std::string tens(char a, char b) {
    if (a == '0') return digit(b);
    if (a == '1') return b == '0' ? reading("10") : joinedParts({reading("10"), digit(b)});
    if (b == '0') return joinedParts({digit(a), reading("10")});
    return joinedParts({digit(a), reading("10"), digit(b)});
}

// 205 gives にひゃく ご: digit and unit join without a space, the remainder is a part of its own. A
// leading zero would be spoken, so it has to be stripped beforehand.
std::string hundreds(char a, char b, char c) {
    std::string head;
    switch (a) {
        case '1': head = reading("100"); break;
        case '3': head = reading("300"); break;
        case '6': head = reading("600"); break;
        case '8': head = reading("800"); break;
        default: head = digit(a) + reading("100");
    }
    if (b == '0' && c == '0') return head;
    if (b == '0') return joinedParts({head, digit(c)});
    return joinedParts({head, tens(b, c)});
}

// An all-zero group is silent, which is how 10000 can end after まん. Other leading zeros are
// stripped, so 0025 reads like 25. The flag picks せん for a number of just four digits and いっせん
// inside a larger one, as in 11000.
std::string thousands(std::string_view four, bool alone) {
    if (four == "0000") return "";
    while (four.size() > 1 && four.front() == '0') four.remove_prefix(1);
    if (four.size() == 3) return hundreds(four[0], four[1], four[2]);
    if (four.size() == 2) return tens(four[0], four[1]);
    if (four.size() == 1) return digit(four[0]);
    std::string head;
    switch (four[0]) {
        case '1': head = reading(alone ? "1000" : "01000"); break;
        case '3': head = reading("3000"); break;
        case '8': head = reading("8000"); break;
        default: head = digit(four[0]) + reading("1000");
    }
    if (four.substr(1) == "000") return head;
    if (four[1] == '0') return joinedParts({head, tens(four[2], four[3])});
    return joinedParts({head, hundreds(four[1], four[2], four[3])});
}

// Expects five to nine digits without leading zeros and splits off the last four. 123456789
// becomes high 12345 and low 6789; high then splits into 1 for おく and 2345 for まん.
std::string large(std::string_view digits) {
    const std::string_view high = digits.substr(0, digits.size() - 4), low = digits.substr(digits.size() - 4);
    std::string highReading;
    switch (high.size()) {
        case 1: highReading = joinedParts({digit(high[0]), reading("10000")}); break;
        case 2: highReading = joinedParts({tens(high[0], high[1]), reading("10000")}); break;
        case 3: highReading = joinedParts({hundreds(high[0], high[1], high[2]), reading("10000")}); break;
        case 4: highReading = joinedParts({thousands(high, false), reading("10000")}); break;
        default: {
            const std::string_view rest = high.substr(1);
            // In 100001000 the まん group is 0000, so its unit must go too, or the reading would be
            // いちおくまんいっせん.
            highReading = joinedParts({digit(high[0]), reading("100000000"), thousands(rest, false),
                                       rest == "0000" ? std::string() : reading("10000")});
        }
    }
    return joinedParts({highReading, thousands(low, false)});
}

// A digit carrying a combining mark is a cluster of two scalars and does not count.
bool isDecimalScalar(std::string_view character) {
    const std::u32string scalars = unicode::codePoints(character);
    return scalars.size() == 1 && unicode::isDigit(scalars[0]);
}

// NFKC leaves these small letters unchanged, so they need a table of their own.
std::string smallKatakanaWidened(std::string_view character) {
    static const std::map<std::string, std::string, std::less<>> map{
        {"ㇰ", "ク"}, {"ㇱ", "シ"}, {"ㇲ", "ス"}, {"ㇳ", "ト"}, {"ㇴ", "ヌ"}, {"ㇵ", "ハ"}, {"ㇶ", "ヒ"}, {"ㇷ", "フ"},
        {"ㇸ", "ヘ"}, {"ㇹ", "ホ"}, {"ㇺ", "ム"}, {"ㇻ", "ラ"}, {"ㇼ", "リ"}, {"ㇽ", "ル"}, {"ㇾ", "レ"}, {"ㇿ", "ロ"}};
    auto it = map.find(character);
    return it == map.end() ? std::string(character) : it->second;
}

}  // namespace

std::string readNumber(const std::vector<char>& digits) {
    const std::string_view text(digits.data(), digits.size());
    switch (digits.size()) {
        case 0: return "";
        case 1: return digit(digits[0]);
        case 2: return tens(digits[0], digits[1]);
        case 3: return hundreds(digits[0], digits[1], digits[2]);
        case 4: return thousands(text, true);
        default: return large(text);
    }
}

std::string readDigits(std::string_view digits) {
    std::string kept;
    for (char c : digits)
        if (c != ',') kept += c;
    if (kept.empty()) return "";
    std::string out;
    // The length is tested before leading zeros go, so 0000000001 is read digit by digit, zeros
    // included.
    if (kept.size() > 9) {
        for (char c : kept) out += digit(c);
        return out;
    }
    // The last zero stays: 00 still reads ゼロ, while 007 becomes 7.
    size_t first = 0;
    while (kept.size() - first > 1 && kept[first] == '0') ++first;
    // A space byte cannot occur inside a multi-byte UTF-8 character, so filtering byte by byte
    // keeps the kana whole.
    for (char c : readNumber(std::vector<char>(kept.begin() + long(first), kept.end())))
        if (c != ' ') out += c;
    return out;
}

std::string preprocess(std::string_view text) {
    const std::vector<std::string_view> characters = unicode::graphemeClusters(text);
    std::string prepared;
    for (size_t i = 0; i < characters.size(); ++i) {
        // Must come before NFKC, which turns ～ into a plain ~ that would no longer match. The
        // check looks at what follows the dash, not at what precedes it.
        const bool dash = characters[i] == "〜" || characters[i] == "～";
        if (dash && i + 1 < characters.size() && isDecimalScalar(characters[i + 1]))
            prepared += "から";
        else
            prepared += smallKatakanaWidened(characters[i]);
    }
    // Full-width digits become ASCII here, so １２ is found as a run below. The string has to
    // outlive the loop, whose clusters are views into it.
    const std::string composed = unicode::normalizedNFKC(prepared);
    std::string out, run;
    auto flush = [&] {
        if (run.empty()) return;
        out += ' ';
        out += readDigits(run);
        run.clear();
    };
    for (std::string_view character : unicode::graphemeClusters(composed)) {
        // A comma ends the run, so 1,000 comes out as いち and ゼロ here, although readDigits itself
        // skips commas.
        if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') {
            run += character[0];
            continue;
        }
        flush();
        out += character;
    }
    flush();
    return out;
}

}  // namespace velomir::JapaneseCutlet

namespace velomir {

std::string normalizeJapaneseForLanguage(std::string_view text) {
    const std::u32string scalars = unicode::codePoints(text);
    std::string out;
    // Half-width kana wait here so that a letter and its voicing mark are normalized together: ｶ
    // and ﾞ give one ガ.
    std::u32string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        out += unicode::normalizedNFKC(unicode::utf8(pending));
        pending.clear();
    };
    for (size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (c >= 0xFF61 && c <= 0xFF9F) {
            pending += c;
            continue;
        }
        // The waiting kana go out first to keep the text in order. Other scalars bypass NFKC, so
        // ＡＢ１ stays full-width.
        flush();
        if (c == 0xFF5E && i + 1 < scalars.size() && unicode::isDigit(scalars[i + 1]))
            unicode::appendUTF8(out, 0x301C);
        else
            unicode::appendUTF8(out, c);
    }
    flush();
    return out;
}

}  // namespace velomir
