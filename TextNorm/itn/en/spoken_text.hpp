#pragma once
// What every spoken-to-written English pass does with a span of text: lower-case and trim it, cut
// it into words, take prefixes and suffixes off, join words again, and write the integers it
// read. A pass compares the lower-cased text and copies pieces of the text as written (a month
// name, a time zone, a scale word keep the case they were typed in), so `CasedText` keeps both and
// finds the written bytes behind any piece of the lower-cased ones.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en {

// GCC's and Clang's signed 128-bit integer: the values of spoken cardinals (sextillion does not
// fit in 64 bits).
using SpokenInteger = __int128;

// The decimal digits of a value, "-" in front of a negative one.
std::string decimalText(SpokenInteger value);
// A string of ASCII digits read as a decimal integer; nothing for an empty string, any other byte
// or a value beyond the 128-bit range.
std::optional<SpokenInteger> integerFromDigits(std::string_view digits);
// The value when it fits in a signed 64-bit integer.
std::optional<std::int64_t> narrowedTo64(std::optional<SpokenInteger> value);

// Sums and products that leave the range of their type give nothing.
template <typename Integer> std::optional<Integer> checkedSum(Integer a, Integer b) {
    Integer sum;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}
template <typename Integer> std::optional<Integer> checkedProduct(Integer a, Integer b) {
    Integer product;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// The text trimmed of white space (the Unicode White_Space property) at both ends.
std::string trimmedText(std::string_view text);
// The pieces between white space, empty pieces dropped.
std::vector<std::string> wordsOf(std::string_view text);
// The words with single spaces between them.
std::string joinedWords(std::span<const std::string> words);
// The pieces between the occurrences of a separator, empty pieces kept ("a to b to" gives "a",
// "b" and "" for " to ").
std::vector<std::string_view> splitAtEvery(std::string_view text, std::string_view separator);
// The text without `suffix` at its end, taken off again and again while the text still ends so.
std::string_view withoutRepeatedSuffix(std::string_view text, std::string_view suffix);
std::string_view withoutRepeatedPrefix(std::string_view text, std::string_view prefix);
// Whether the word is one of the choices.
bool isOneOf(std::string_view word, std::initializer_list<std::string_view> choices);
// Whether the text holds `word` with no letter or digit right before or after it.
bool containsWholeWord(std::string_view text, std::string_view word);
// Where the first such occurrence begins, or std::string_view::npos.
std::size_t findWholeWord(std::string_view text, std::string_view word);

// A text as written and as lower-cased (full Unicode lower-casing).
class CasedText {
public:
    explicit CasedText(std::string_view text);

    const std::string& written() const { return written_; }
    const std::string& lower() const { return lower_; }
    // The written bytes whose lower-cased form is lower()[begin, end); the offsets are taken as
    // they come when lower-casing kept every character's length, as it does for ASCII.
    std::string_view writtenPiece(std::size_t begin, std::size_t end) const;
    // The written bytes behind the last `count` bytes of lower().
    std::string_view writtenTail(std::size_t count) const;

private:
    std::size_t writtenOffset(std::size_t lowerOffset) const;

    std::string written_;
    std::string lower_;
    // Just after each character whose lower-case form has another length: the offset in lower()
    // and in written(), in text order (empty when no character changed length).
    std::vector<std::pair<std::size_t, std::size_t>> shiftedOffsets_;
};

}  // namespace textnorm::itn::en
