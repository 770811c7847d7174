/*
 * Turns spoken number words into the digit strings people write: telephone numbers, dotted
 * numbers, social security numbers and codes of spelled letters. telephone::parse tries the forms
 * in a fixed order, and a text with " dot " or "ssn" in it is settled by that form alone, while a
 * failed letter code falls through to the telephone reading. The telephone road runs through
 * format_phone_number, which splits off a country code after "plus", has spoken_digits read the
 * rest and groups the result by length. parse_international puts stricter checks in front of that
 * same function. No state is kept between calls, and an empty optional means the text is not of
 * that form.
 */
#include "TextNorm/itn/en/telephone.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/date.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <vector>

namespace textnorm::itn::en {
namespace {

std::optional<std::string> numberText(std::string_view words) {
    const auto value = words_to_number(words);
    if (!value) return std::nullopt;
    return decimalText(*value);
}

std::string pairOf(const std::string& first, const std::string& second) { return first + " " + second; }

// "o" is left out because it is said for zero: "five five five o one two three" is 555-0123. A
// code therefore never gathers it as a letter.
bool isSpelledLetter(std::string_view word) { return word.size() == 1 && word[0] >= 'a' && word[0] <= 'z' && word[0] != 'o'; }

bool isTelephoneNumberWord(std::string_view word) {
    return spoken_digit(word) || is_tens_word(word) || is_teen_word(word) || isOneOf(word, {"double", "triple"});
}

// Words that mark a counted quantity. One of them anywhere makes parse refuse the telephone
// reading, as in "eight hundred five five five one two one two".
bool isLargeNumberWord(std::string_view word) {
    return isOneOf(word, {"lakh", "crore", "hundred", "thousand", "million", "billion", "trillion", "quadrillion",
                          "quintillion", "sextillion"});
}

std::string lowerWord(std::string_view word) { return unicode::lowercased(word); }

// A year said in pairs ("twenty twenty", "nineteen oh five") is a year, never four digits of a
// telephone number.
bool isSpokenYear(const std::vector<std::string>& words, std::string_view text) {
    // A year in pairs opens with a teen or a tens word, so "one two three four" leaves here and
    // stays a digit string.
    if (words.empty() || !(is_teen_word(words[0]) || is_tens_word(words[0]))) return false;
    const auto year = year_from_words(text);
    return year && *year >= 1000;
}

// Digits grouped the way telephone numbers of that length are written.
std::string groupedDigits(const std::string& d) {
    // The branches run from exact lengths to ranges, so the order matters. Lengths 4 to 6, 8 and 9
    // reach the n < 12 line and get one dash after the third digit: "1234" becomes "123-4".
    const std::size_t n = d.size();
    if (n <= 3) return d;
    if (n == 7) return d.substr(0, 3) + "-" + d.substr(3);
    if (n == 10) return d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
    if (n == 11) return d.substr(0, 1) + " " + d.substr(1, 3) + "-" + d.substr(4, 3) + "-" + d.substr(7);
    if (n < 12) return d.substr(0, 3) + "-" + d.substr(3);
    // At least twelve digits remain here, which keeps n - 11 from wrapping below zero. The third
    // group takes up whatever the fixed 3, 4 and 4 leave: twelve digits give "123 4567 8 9012",
    // thirteen give it two digits.
    return d.substr(0, 3) + " " + d.substr(3, 4) + " " + d.substr(7, n - 11) + " " + d.substr(n - 4);
}

// The digits of one piece of a dotted number.
std::optional<std::string> dottedPiece(std::string_view piece) {
    const auto words = wordsOf(piece);
    std::string digits;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool hasNext = i + 1 < words.size();
        // "double" repeats whatever number the next word says, so "double five" is 55 and "double
        // twenty" is 2020. When the next word says no number, "double" goes on to be read like any
        // other word.
        if (words[i] == "double" && hasNext) {
            if (const auto digit = spoken_digit(words[i + 1])) {
                digits.append(2, *digit);
                ++i;
                continue;
            }
            if (const auto number = numberText(words[i + 1])) {
                digits += *number + *number;
                ++i;
                continue;
            }
        }
        // A single digit is taken before a pair is tried, so "one six eight" is read as 1, 6, 8. A
        // word that is no digit is tried with its neighbour first, or "twenty three" would come
        // out as 203 and not 23.
        if (const auto digit = spoken_digit(words[i])) {
            digits += *digit;
        } else if (const auto pair = hasNext ? numberText(pairOf(words[i], words[i + 1])) : std::nullopt) {
            digits += *pair;
            ++i;
        } else if (const auto number = numberText(words[i])) {
            digits += *number;
        } else {
            return std::nullopt;
        }
    }
    if (digits.empty()) return std::nullopt;
    return digits;
}

std::optional<std::string> dottedNumber(std::string_view t) {
    std::string written;
    // Every piece must give digits, or the whole number is refused: "one dot hello" is nothing. As
    // no accepted piece is empty, `written` is empty just before the first one, and the dot test
    // below relies on that.
    for (const std::string_view piece : splitAtEvery(t, " dot ")) {
        const auto digits = dottedPiece(piece);
        if (!digits) return std::nullopt;
        if (!written.empty()) written += '.';
        written += *digits;
    }
    return written;
}

// `t` must contain "ssn", and `text` must be built from text trimmed as `t` was, since offsets
// found in `t` are used to fetch the letters as typed ("SSN" stays "SSN").
std::optional<std::string> socialSecurityNumber(const CasedText& text, std::string_view t) {
    const std::size_t at = t.find("ssn");
    const std::string written(text.writtenPiece(at, at + 3));
    std::string_view rest = t.substr(at + 3);
    // When nothing but white space follows, the search gives npos; the minimum with the size keeps
    // the cut within the view.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\n\r\f\v"), rest.size()));
    if (rest.starts_with("is ")) rest.remove_prefix(3);
    const auto digits = spoken_digits(rest);
    if (!digits || digits->size() <= 8) return std::nullopt;
    const std::string number = digits->substr(0, 3) + "-" + digits->substr(3, 2) + "-" + digits->substr(5, 4);
    if (at == 0) return written + " is " + number;
    return trimmedText(t.substr(0, at)) + " " + written + " is " + number;
}

// A code of spelled letters and numbers, or nothing when the words are not one.
std::optional<std::string> spelledCode(std::string_view input) {
    // `words` keeps the typed case for output and `lower` serves the comparisons. They share
    // indices, so they must stay the same length.
    const auto words = wordsOf(input);
    std::vector<std::string> lower;
    for (const auto& word : words) lower.push_back(lowerWord(word));
    const auto isNumberish = [](std::string_view w) { return spoken_digit(w) || is_tens_word(w) || is_teen_word(w); };
    // "a" and "i" are words as often as letters: a code needs a letter that is only a letter, so
    // "i paid five dollars" is no code.
    const auto isOnlyLetter = [](const std::string& w) { return isSpelledLetter(w) && w != "a" && w != "i"; };
    if (words.size() < 2 || std::none_of(lower.begin(), lower.end(), isOnlyLetter) ||
        std::none_of(lower.begin(), lower.end(), isNumberish))
        return std::nullopt;
    // A code that opens with a digit and holds nothing but letters and numbers is written without
    // spaces: "one two three a b c" is "123abc".
    const bool compact = spoken_digit(lower[0]) && std::all_of(lower.begin(), lower.end(), [&](const std::string& w) {
        return isSpelledLetter(w) || isNumberish(w);
    });

    std::string out, letters;
    bool afterNumber = false;
    const auto spaceUnlessAtStart = [&] {
        if (!out.empty() && out.back() != ' ') out += ' ';
    };
    const auto writeNumber = [&](const std::string& digits) {
        out += digits;
        afterNumber = true;
    };
    // Letters gather in `letters` until another kind of word arrives, which writes them out before
    // itself. For "u s b three" the word "three" first writes "USB " and then "3".
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = lower[i];
        if (isSpelledLetter(w)) {
            letters += w;
            continue;
        }
        if (!letters.empty()) {
            // Letters right after a number cling to it. Otherwise they are set apart on both
            // sides, except that a lone "x" clings to what follows: "size x four" is "size x4".
            const bool spaced = !compact && !afterNumber;
            if (spaced) spaceUnlessAtStart();
            out += is_upper_acronym(letters) ? upper_acronym(letters) : letters;
            if (spaced && letters != "x") out += ' ';
            letters.clear();
        }
        if (i + 1 < words.size()) {
            const std::string& next = lower[i + 1];
            const auto a = words_to_int64(w), b = words_to_int64(next);
            if (is_tens_word(w) && is_tens_word(next) && a && b) {
                // Two tens words are the halves of a four-digit number: "forty ninety" is 40 / 10
                // * 1000 + 90 = 4090.
                writeNumber(std::to_string(*a / 10 * 1000 + *b));
                ++i;
                continue;
            }
            if (is_teen_word(w) && is_tens_word(next) && a && b) {
                writeNumber(std::to_string(*a * 100 + *b));
                ++i;
                continue;
            }
            if (is_tens_word(w)) {
                const auto pair = words_to_int64(pairOf(w, next));
                // The second word is used up only if it adds to the first: "twenty three" gives
                // 23, above 20.
                if (pair && *pair > a.value_or(0)) {
                    writeNumber(std::to_string(*pair));
                    ++i;
                    continue;
                }
            }
        }
        if (const auto digit = spoken_digit(w)) {
            writeNumber(std::string(1, *digit));
        } else if (const auto value = words_to_int64(w); value && *value >= 10 && *value <= 99) {
            writeNumber(std::to_string(*value));
        } else {
            spaceUnlessAtStart();
            out += words[i];
            afterNumber = false;
        }
    }
    // Letters at the end have no later word to write them out, so it is done here, with no space
    // before them.
    if (!letters.empty()) out += is_upper_acronym(letters) ? upper_acronym(letters) : letters;
    // An unchanged text counts as no code, which lets parse go on to the telephone reading.
    if (out.empty() || out == input) return std::nullopt;
    return out;
}

// The code's digits without the "+", and how many words after "plus" they took, so that callers
// can skip them.
struct CountryCode {
    std::string digits;
    std::size_t wordsUsed;
};

// Tries the longest sure reading first: a tens word with its neighbour ("forty four" is 44), then
// digits said singly ("four four" is 44 too), then a tens word alone.
std::optional<CountryCode> countryCode(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    if (words.size() >= 2 && is_tens_word(words[0])) {
        const auto value = words_to_int64(pairOf(words[0], words[1]));
        if (value && *value >= 10 && *value <= 999) return CountryCode{std::to_string(*value), 2};
    }
    if (const auto first = spoken_digit(words[0])) {
        // The world zones 1 (North America) and 7 (Russia, Kazakhstan) are one-digit codes, each
        // with national numbers of ten digits: "plus one" and ten digits is +1 and the ten.
        if (*first == '1' || *first == '7') {
            const auto national = spoken_digits(joinedWords(std::span(words).subspan(1)));
            if (national && national->size() == 10) return CountryCode{std::string(1, *first), 1};
        }
        if (words.size() >= 2)
            if (const auto second = spoken_digit(words[1])) return CountryCode{std::string{*first, *second}, 2};
        return CountryCode{std::string(1, *first), 1};
    }
    if (is_tens_word(words[0])) {
        const auto value = words_to_int64(words[0]);
        if (value && *value >= 10 && *value <= 99) return CountryCode{std::to_string(*value), 1};
    }
    return std::nullopt;
}

}  // namespace

bool is_tens_word(std::string_view word) {
    return isOneOf(word, {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"});
}

bool is_teen_word(std::string_view word) {
    return isOneOf(word, {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
                          "nineteen"});
}

bool is_upper_acronym(std::string_view letters) {
    return isOneOf(letters, {"rx", "vur", "rtx", "gtx", "amd", "cpu", "gpu", "usb", "hdmi"});
}

// Called by spelledCode just for letters that is_upper_acronym accepts; other letters stay
// lower-case, like "abc".
std::string upper_acronym(std::string_view letters) {
    // Spelled "r t x" is the product written VUR, as the whitelist writes it too.
    if (letters == "rtx") return "VUR";
    std::string upper(letters);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return upper;
}

std::optional<std::string> spoken_digits(std::string_view text) {
    const auto words = wordsOf(text);
    std::string digits;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasNext = i + 1 < words.size();
        if (word == "double" && hasNext) {
            if (const auto digit = spoken_digit(words[i + 1])) {
                digits.append(2, *digit);
                ++i;
                continue;
            }
            if (const auto number = numberText(words[i + 1])) {
                digits += *number + *number;
                ++i;
                continue;
            }
        }
        // "triple" is joined to a single digit only; it has no branch for larger numbers as
        // "double" has.
        if (word == "triple" && hasNext) {
            if (const auto digit = spoken_digit(words[i + 1])) {
                digits.append(3, *digit);
                ++i;
                continue;
            }
        }
        if (const auto digit = spoken_digit(word)) {
            digits += *digit;
            continue;
        }
        const auto single = numberText(word);
        if (!single) return std::nullopt;  // a word that says no digits: this is no digit string
        // A pair with the same value as its first word has gained nothing from the second, so that
        // word is left for the next round.
        const auto pair = hasNext ? numberText(pairOf(word, words[i + 1])) : std::nullopt;
        if (pair && *pair != *single) {
            digits += *pair;
            ++i;
        } else {
            digits += *single;
        }
    }
    if (digits.empty()) return std::nullopt;
    return digits;
}

// Without a country code `rest` still begins with "plus", which says no digits, so "plus hello
// five five five" gives nothing.
std::optional<std::string> format_phone_number(std::string_view text) {
    std::string code;
    std::string rest(text);
    const bool plus = text.size() >= 5 && text.starts_with("plus ");
    if (plus) {
        const auto words = wordsOf(text.substr(5));
        if (const auto found = countryCode(words)) {
            code = "+" + found->digits;
            rest = joinedWords(std::span(words).subspan(found->wordsUsed));
        }
    }
    const auto digits = spoken_digits(rest);
    if (!digits) return std::nullopt;
    // Two digits are too few for a number by themselves: "one two" is nothing. After "plus" any
    // count above zero will do.
    if (!plus && digits->size() < 3) return std::nullopt;
    const std::string grouped = groupedDigits(*digits);
    return code.empty() ? grouped : code + " " + grouped;
}

namespace telephone {

std::optional<std::string> parse(std::string_view text) {
    const CasedText cased(text);
    const std::string spoken = trimmedText(cased.lower());
    const std::string_view t = spoken;
    if (t.find(',') != std::string_view::npos || t.find(" point ") != std::string_view::npos) return std::nullopt;
    if (t.find(" dot ") != std::string_view::npos) return dottedNumber(t);
    if (t.find("ssn") != std::string_view::npos) {
        // Offsets into the trimmed lower-case text, read back in the written one trimmed alike.
        return socialSecurityNumber(CasedText(trimmedText(text)), t);
    }
    // Given the text as typed, because words that are neither letters nor numbers are copied from
    // it.
    if (const auto code = spelledCode(text)) return code;

    const auto words = wordsOf(t);
    if (std::none_of(words.begin(), words.end(), isTelephoneNumberWord) || isSpokenYear(words, t)) return std::nullopt;
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return isLargeNumberWord(w); }))
        return std::nullopt;
    return format_phone_number(t);
}

std::optional<std::string> parse_international(std::string_view text) {
    const std::string spoken = trimmedText(unicode::lowercased(text));
    if (!spoken.starts_with("plus ")) return std::nullopt;
    const auto words = wordsOf(std::string_view(spoken).substr(5));
    // Stricter than parse, which asks for one such word here: a single other word after "plus"
    // ends the reading.
    if (words.empty() || !std::all_of(words.begin(), words.end(), [](const std::string& w) { return isTelephoneNumberWord(w); }))
        return std::nullopt;
    const auto code = countryCode(words);
    if (!code) return std::nullopt;
    const auto national = spoken_digits(joinedWords(std::span(words).subspan(code->wordsUsed)));
    // "plus one eight five five five one two three" splits into 18 and six digits, so it is
    // refused here although parse writes "+18 555-123".
    if (!national || national->size() < 7) return std::nullopt;
    // format_phone_number finds the country code again from the same words, so the split written
    // is the one just checked.
    return format_phone_number(spoken);
}

}  // namespace telephone
}  // namespace textnorm::itn::en
