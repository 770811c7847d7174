#include "TextNorm/lib/spoken_pipeline.hpp"

#include "TextNorm/itn/en/address.hpp"
#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/code.hpp"
#include "TextNorm/itn/en/date.hpp"
#include "TextNorm/itn/en/decimal.hpp"
#include "TextNorm/itn/en/electronic.hpp"
#include "TextNorm/itn/en/fraction.hpp"
#include "TextNorm/itn/en/measure.hpp"
#include "TextNorm/itn/en/money.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/itn/en/punctuation.hpp"
#include "TextNorm/itn/en/range.hpp"
#include "TextNorm/itn/en/telephone.hpp"
#include "TextNorm/itn/en/time.hpp"
#include "TextNorm/itn/en/whitelist.hpp"
#include "TextNorm/itn/en/word.hpp"
#include "TextNorm/lib/custom_rules.hpp"
#include "TextNorm/lib/spans.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace textnorm::lib {
namespace {

using SpokenPass = std::optional<std::string> (*)(std::string_view);

std::optional<std::string> plainSpokenCardinal(std::string_view text) { return itn::en::cardinal::parse(text, itn::en::words_to_number_or_groups); }

constexpr std::array<SpokenPass, 14> SPOKEN_TEXT_PASSES = {
    custom_rules::parse,         itn::en::whitelist::parse, itn::en::punctuation::parse, itn::en::word::parse,
    itn::en::time::parse,        itn::en::date::parse,      itn::en::money::parse,       itn::en::measure::parse,
    itn::en::decimal::parse,     itn::en::telephone::parse, itn::en::electronic::parse,  itn::en::fraction::parse,
    itn::en::ordinal::parse,     plainSpokenCardinal,
};

std::optional<std::string> groupedSpokenCardinal(std::string_view text) {
    return itn::en::cardinal::parse(text, itn::en::words_to_number_aviation);
}

constexpr std::array<SpokenPass, 7> SPOKEN_SPAN_PASSES_FIRST = {
    custom_rules::parse,     itn::en::whitelist::parse_span, itn::en::punctuation::parse,
    itn::en::money::parse,   itn::en::measure::parse,        itn::en::address::parse,
    itn::en::telephone::parse_international};
constexpr std::array<SpokenPass, 5> SPOKEN_SPAN_PASSES_AFTER_GROUPED = {itn::en::date::parse, itn::en::time::parse,
                                                                 itn::en::electronic::parse_span, itn::en::decimal::parse,
                                                                 itn::en::fraction::parse};

// Whether a word names what a number before it counts or measures: a unit ("percent",
// "kilograms") or a noun in the plural (four letters or more ending in an "s" that is no "ss",
// "us", "is" or "as", or an irregular plural). Before such a word "five to ten" is a range, never
// a clock time.
bool countsThings(std::string_view word) {
    const std::string lower = unicode::lowercased(word);
    if (lower.empty()) return false;
    if (itn::en::unit_symbol(lower)) return true;
    for (const std::string_view plural : {"people", "men", "women", "children", "feet", "teeth"})
        if (lower == plural) return true;
    if (lower.size() < 4 || lower.back() != 's') return false;
    if (!std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return false;
    const char before = lower[lower.size() - 2];
    return before != 's' && before != 'u' && before != 'i' && before != 'a';
}

// The first answer of `passes` for `span`, `leftOut` (when given) not asked.
std::optional<std::string> firstSpokenAnswer(std::span<const SpokenPass> passes, std::string_view span,
                                             SpokenPass leftOut = nullptr) {
    for (const SpokenPass pass : passes)
        if (pass != leftOut)
            if (auto written = pass(span)) return written;
    return std::nullopt;
}

// "ten sixty six" after a word that names a year ("in", "since", "until", "year"): the year 1066,
// as the years from 1100 are said in pairs whatever comes before them.
std::optional<std::string> earlyYearAfterItsWord(std::string_view span, std::string_view before) {
    const std::string word = unicode::lowercased(before);
    if (word != "in" && word != "since" && word != "until" && word != "till" && word != "year" && word != "circa") return std::nullopt;
    const auto words = itn::en::wordsOf(unicode::lowercased(span));
    if (words.size() < 2 || words.size() > 3 || words[0] != "ten") return std::nullopt;
    std::optional<std::int64_t> rest;
    if (words.size() == 3 && (words[1] == "oh" || words[1] == "o")) {
        rest = itn::en::unit_value(words[2]);
        if (rest && (*rest < 1 || *rest > 9)) rest.reset();
    } else if (words.size() == 2 || itn::en::tens_value(words[1])) {
        rest = itn::en::words_to_int64(itn::en::joinedWords(std::span(words).subspan(1)));
        if (rest && (*rest < 10 || *rest > 99)) rest.reset();
    }
    if (!rest) return std::nullopt;
    return "10" + std::string(*rest < 10 ? "0" : "") + std::to_string(*rest);
}

}  // namespace

std::string itn_normalize_sentence_with_max_span(std::string_view text, std::size_t limit, bool grouped_numbers, bool keep_second) {
    const lib::PassListSeeingNeighbours passes = [&](std::string_view span, std::string_view before,
                                                     std::string_view after) -> std::optional<std::string> {
        if (auto written = firstSpokenAnswer(SPOKEN_SPAN_PASSES_FIRST, span)) return written;
        if (grouped_numbers)
            if (auto written = groupedSpokenCardinal(span)) return written;
        if (auto year = earlyYearAfterItsWord(span, before)) return year;
        // A clock time needs a clock's context: "five to ten" before a unit or a counted noun
        // ("five to ten percent", "five to ten people"), or after "from" or "between", is a range.
        const std::string lowerBefore = unicode::lowercased(before);
        const bool rangeBeforeCount = span.find(" to ") != std::string_view::npos &&
                                      (countsThings(after) || lowerBefore == "from" || lowerBefore == "between");
        // Nor does a clock time end where a number goes on: "three twenty twenty one" is 3 2021.
        const bool numberGoesOn = itn::en::is_number_word(after);
        const SpokenPass noClock = rangeBeforeCount || numberGoesOn ? itn::en::time::parse : nullptr;
        if (auto written = firstSpokenAnswer(SPOKEN_SPAN_PASSES_AFTER_GROUPED, span, noClock)) return written;
        const std::size_t words = itn::en::wordsOf(span).size();
        const bool lonelySecond = words == 1 && unicode::lowercased(itn::en::trimmedText(span)) == "second";
        if (!(keep_second && lonelySecond))
            if (auto written = itn::en::ordinal::parse(span)) return written;
        if (auto written = itn::en::code::parse(span)) return written;
        if (auto written = itn::en::range::parse(span)) return written;
        if (grouped_numbers) return std::nullopt;
        // A span of up to four words may be a year's digit groups; a longer one is read only as
        // one cardinal said whole ("one hundred and twenty three", "one three zero zero zero"),
        // never as numbers side by side.
        if (words <= 4) return plainSpokenCardinal(span);
        return itn::en::cardinal::parse(span, itn::en::words_to_number);
    };
    return lib::search_spans(text, limit, passes, itn::en::is_number_word);
}

std::string itn_normalize(std::string_view text) {
    const std::string trimmed = itn::en::trimmedText(text);
    for (const SpokenPass pass : SPOKEN_TEXT_PASSES)
        if (auto written = pass(trimmed)) return *written;
    return trimmed;
}

}  // namespace textnorm::lib
