/*
 * Turns spoken e-mail and web addresses into written ones. An " at " with a later " dot ", a
 * scheme prefix and a bare " dot " are looked for in that order in the lower-case text, and the
 * pieces around them are cut from the written text and read word by word: localPart reads what
 * stands before the at sign, addressReading the rest. Both entries of the pass run the same code;
 * a flag decides whether words after the address may be copied behind it or make the whole text
 * fail.
 */
#include "TextNorm/itn/en/electronic.hpp"

#include "TextNorm/itn/en/spoken_text.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace textnorm::itn::en {
namespace {

using Spelling = std::pair<std::string_view, std::string_view>;

// The symbols the written-to-spoken road names inside an address, and "hyphen".
constexpr std::array<Spelling, 13> ADDRESS_SEPARATORS = {
    {{"dot", "."}, {"dash", "-"}, {"hyphen", "-"}, {"slash", "/"}, {"colon", ":"}, {"underscore", "_"}, {"ampersand", "&"},
     {"plus", "+"}, {"percent", "%"}, {"tilde", "~"}, {"hash", "#"}, {"equals", "="}, {"apostrophe", "'"}}};
// Slash and colon are not symbols before the at sign, so localPart copies those words as they are.
constexpr std::array<Spelling, 11> LOCAL_SEPARATORS = {
    {{"dot", "."}, {"dash", "-"}, {"hyphen", "-"}, {"underscore", "_"}, {"ampersand", "&"}, {"plus", "+"},
     {"percent", "%"}, {"tilde", "~"}, {"hash", "#"}, {"equals", "="}, {"apostrophe", "'"}}};
// The single letter "o" is not listed: localPart takes it as 0 itself, while addressReading keeps
// it as a letter.
constexpr std::array<Spelling, 11> DIGIT_WORDS = {{{"oh", "0"}, {"zero", "0"}, {"one", "1"}, {"two", "2"}, {"three", "3"},
                                                   {"four", "4"}, {"five", "5"}, {"six", "6"}, {"seven", "7"},
                                                   {"eight", "8"}, {"nine", "9"}}};
constexpr std::array<std::string_view, 39> STOP_WORDS = {
    "or",   "an",   "is",   "in",   "on",   "at",    "to",    "of",    "by",    "as",    "it",     "be",    "do",
    "and",  "the",  "for",  "but",  "not",  "are",   "was",   "has",   "had",   "did",   "may",    "can",   "with",
    "from", "this", "that", "were", "been", "have",  "does",  "will",  "would", "could", "might",  "shall", "should"};
// The keys are in lower case and end in a space; as the input is trimmed, a match means that some
// text follows.
constexpr std::array<Spelling, 7> SCHEME_PREFIXES = {{
    {"h t t p s colon slash slash ", "https://"},
    {"h t t p colon slash slash ", "http://"},
    {"https colon slash slash ", "https://"},
    {"http colon slash slash ", "http://"},
    {"w w w dot ", "www."},
    {"w w w. ", "www."},
    {"w w w . ", "www."},
}};

template <std::size_t N> std::optional<std::string_view> spelled(const std::array<Spelling, N>& table, std::string_view word) {
    for (const auto& [spoken, written] : table)
        if (word == spoken) return written;
    return std::nullopt;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiLetters(std::string_view word) { return !word.empty() && std::all_of(word.begin(), word.end(), isAsciiLetter); }
bool isAsciiLetterOrDigit(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isStopWord(std::string_view word) {
    return word.size() >= 2 && std::find(STOP_WORDS.begin(), STOP_WORDS.end(), unicode::lowercased(word)) != STOP_WORDS.end();
}

// A word that is neither a symbol's name nor a digit's nor a spelled letter: "gmail", "test".
template <std::size_t N> bool isPlainWord(std::string_view word, const std::array<Spelling, N>& separators) {
    const std::string lower = unicode::lowercased(word);
    return word.size() >= 2 && isAsciiLetters(word) && !spelled(separators, lower) && !spelled(DIGIT_WORDS, lower);
}

// Whether two plain words stand side by side: an address's label is one word, or letters and
// digits spelled one by one, so "send it to jo" or "gmail dot com please" is more than an address.
// Letters spelled side by side ("w w w") are one word.
template <std::size_t N> bool hasPlainWordsSideBySide(std::string_view text, const std::array<Spelling, N>& separators) {
    const auto words = wordsOf(text);
    const auto isLetter = [](const std::string& word) { return word.size() == 1 && isAsciiLetter(word[0]); };
    bool lastWasPlain = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bool plain = isPlainWord(words[i], separators);
        // A run of single letters is stepped over as one plain word, so "w w w" passes but "j o
        // smith" counts as two side by side. A lone letter is not plain and clears the mark.
        if (isLetter(words[i]) && i + 1 < words.size() && isLetter(words[i + 1])) {
            while (i + 1 < words.size() && isLetter(words[i + 1])) ++i;
            plain = true;
        }
        if (plain && lastWasPlain) return true;
        lastWasPlain = plain;
    }
    return false;
}

// Joins the words without spaces, with two exceptions: a leading "dot" stays a word with a space
// after it, and a longer word holding a full stop keeps the space before a following word or
// digit, so "mr. smith" stays as it is. Stop words are not looked for here; electronicAddress
// refuses them beforehand when the whole text must be an address.
std::string localPart(std::string_view text) {
    const auto words = wordsOf(text);
    std::string out;
    bool afterFullStop = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string lower = unicode::lowercased(word);
        const std::string_view spacing = afterFullStop ? " " : "";
        afterFullStop = false;
        if (lower == "dot" && i == 0) {
            out += word + " ";
        } else if (const auto separator = spelled(LOCAL_SEPARATORS, lower)) {
            out += *separator;
        } else if (const auto digit = lower == "o" ? std::optional<std::string_view>("0") : spelled(DIGIT_WORDS, lower)) {
            out += std::string(spacing) + std::string(*digit);
        } else {
            out += std::string(spacing) + word;
            afterFullStop = word.size() > 1 && word.find('.') != std::string::npos;
        }
    }
    return out;
}

}  // namespace

namespace {

// The address the words stand for, and whether they were all read (a stop word ends an address,
// and the rest is copied as it stands).
struct AddressReading {
    std::string text;
    bool whole = true;
};

AddressReading addressReading(std::string_view text) {
    const auto words = wordsOf(text);
    std::string out;
    const auto copyRest = [&](std::size_t from) {
        if (!out.empty()) out += ' ';
        return AddressReading{out + joinedWords(std::span(words).subspan(from)), false};
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string lower = unicode::lowercased(word);
        // Tested before anything else, so the address ends here: "gmail dot com for you" gives
        // "gmail.com for you" with whole set to false.
        if (isStopWord(word)) return copyRest(i);
        if (const auto separator = spelled(ADDRESS_SEPARATORS, lower)) {
            out += *separator;
        } else if (word.size() == 1 && isAsciiLetterOrDigit(word[0])) {
            // Either way the letter is joined to what follows; only its case differs. Before a
            // plain word it is lower-cased, so "G mail" gives "gmail", while the letters of "A B
            // C" stay capitals.
            const bool takesNext = isAsciiLetter(word[0]) && i + 1 < words.size() && words[i + 1].size() >= 2 &&
                                   isAsciiLetters(words[i + 1]) &&
                                   !spelled(ADDRESS_SEPARATORS, unicode::lowercased(words[i + 1])) &&
                                   !spelled(DIGIT_WORDS, unicode::lowercased(words[i + 1])) && !isStopWord(words[i + 1]);
            if (takesNext) {
                out += asciiLower(word[0]);
                out += words[++i];
            } else {
                out += word;
            }
        } else if (const auto digit = spelled(DIGIT_WORDS, lower)) {
            out += *digit;
        } else if (isAsciiLetters(word)) {
            out += word;
        } else {
            // A number of several digits, or a word with punctuation in it, ends the reading too:
            // "test dot 42" gives "test. 42".
            return copyRest(i);
        }
    }
    return {out, true};
}

// The pass; with `whole`, only an address that is the whole text, as a span of a sentence must be.
std::optional<std::string> electronicAddress(std::string_view text, bool whole) {
    const CasedText cased(trimmedText(text));
    const std::string& s = cased.lower();
    // Markers are found in the lower-case text; the words around them are copied as written.
    const auto writtenAfter = [&](std::size_t offset) { return cased.writtenPiece(offset, s.size()); };
    const auto readWhole = [&](std::string_view words) {
        return !whole || (!hasPlainWordsSideBySide(words, ADDRESS_SEPARATORS) && addressReading(words).whole);
    };

    // The search for " dot " starts after the four characters of " at ", so a dot before it does
    // not count and a domain word has to come in between.
    if (const std::size_t at = s.find(" at "); at != std::string::npos && s.find(" dot ", at + 4) != std::string::npos) {
        const auto local = cased.writtenPiece(0, at);
        if (whole && (hasPlainWordsSideBySide(local, LOCAL_SEPARATORS) ||
                      std::ranges::any_of(wordsOf(local), [](const std::string& word) { return isStopWord(word); })))
            return std::nullopt;
        if (!readWhole(writtenAfter(at + 4))) return std::nullopt;
        return localPart(local) + "@" + address_part(writtenAfter(at + 4));
    }
    for (const auto& [spoken, scheme] : SCHEME_PREFIXES)
        if (s.starts_with(spoken)) {
            // A matched scheme whose rest is not all address ends the search; the plain " dot "
            // reading below is not tried.
            if (!readWhole(writtenAfter(spoken.size()))) return std::nullopt;
            return std::string(scheme) + address_part(writtenAfter(spoken.size()));
        }
    if (s.find(" dot ") != std::string::npos && readWhole(cased.written())) {
        std::string address = address_part(cased.written());
        // The reading can stop before it reaches the dot: "send it to jo dot com" ends at "it" and
        // has no full stop, so it gives nothing.
        if (address.find('.') != std::string::npos) return address;
    }
    return std::nullopt;
}

}  // namespace

// Drops the whole flag, so a caller gets the copied rest too and is not told where the address
// ended.
std::string address_part(std::string_view text) { return addressReading(text).text; }

namespace electronic {

std::optional<std::string> parse(std::string_view text) { return electronicAddress(text, false); }

std::optional<std::string> parse_span(std::string_view text) { return electronicAddress(text, true); }

}  // namespace electronic
}  // namespace textnorm::itn::en
