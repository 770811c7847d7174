/*
 * Turns written English into spoken English by offering text to an ordered table of passes and
 * taking the first answer. The whole-text form trims its input and asks 14 passes once; the
 * sentence form trims too, then lets search_spans ask 18 passes about spans of the text. The
 * tables are constant and no state is kept between calls here.
 */
#include "TextNorm/lib/tn_pipeline.hpp"

#include "TextNorm/lib/spans.hpp"
#include "TextNorm/tn/en/address.hpp"
#include "TextNorm/tn/en/cardinal.hpp"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/decimal.hpp"
#include "TextNorm/tn/en/electronic.hpp"
#include "TextNorm/tn/en/flight.hpp"
#include "TextNorm/tn/en/fraction.hpp"
#include "TextNorm/tn/en/math.hpp"
#include "TextNorm/tn/en/measure.hpp"
#include "TextNorm/tn/en/money.hpp"
#include "TextNorm/tn/en/ordinal.hpp"
#include "TextNorm/tn/en/range.hpp"
#include "TextNorm/tn/en/roman.hpp"
#include "TextNorm/tn/en/serial.hpp"
#include "TextNorm/tn/en/telephone.hpp"
#include "TextNorm/tn/en/time.hpp"
#include "TextNorm/tn/en/whitelist.hpp"
#include "TextNorm/tn/en/word.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace textnorm::lib {
namespace {

using Pass = std::optional<std::string> (*)(std::string_view);
namespace en = tn::en;

// Order decides between passes that read the same text: one that both money and cardinal accept is
// read as money, because cardinal comes last.
constexpr std::array<Pass, 14> WHOLE_TEXT_PASSES = {
    en::whitelist::parse, en::math::parse,     en::roman::parse,     en::money::parse,     en::measure::parse,
    en::date::parse,      en::time::parse,     en::fraction::parse,  en::electronic::parse, en::range::parse,
    en::telephone::parse, en::ordinal::parse,  en::decimal::parse,   en::cardinal::parse,
};

// The whole-text order with the address and flight passes after the measure pass, codes and
// symbols last.
constexpr std::array<Pass, 18> SPAN_PASSES = {
    en::whitelist::parse, en::math::parse,      en::roman::parse,    en::money::parse,   en::measure::parse,
    en::address::parse,   en::flight::parse,    en::date::parse,     en::time::parse,    en::fraction::parse,
    en::electronic::parse, en::range::parse,    en::telephone::parse, en::ordinal::parse, en::decimal::parse,
    en::cardinal::parse,  en::serial::parse,    en::word::parse,
};

template <std::size_t N>
std::optional<std::string> firstAnswer(const std::array<Pass, N>& passes, std::string_view text) {
    // An empty string still counts as an answer, since the optional is tested and not its content.
    for (const auto pass : passes)
        if (auto answer = pass(text)) return answer;
    return std::nullopt;
}

}  // namespace

std::string tn_normalize(std::string_view text) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    auto answer = firstAnswer(WHOLE_TEXT_PASSES, trimmed);
    // With no answer the trimmed copy is returned, so the outer white space is lost either way.
    return answer ? std::move(*answer) : trimmed;
}

std::optional<std::string> english_span_passes(std::string_view span) {
    // An empty span gets no answer here, so the passes are not asked about one.
    if (span.empty()) return std::nullopt;
    return firstAnswer(SPAN_PASSES, span);
}

std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t limit) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    if (trimmed.empty()) return {};
    // Each pair of backquotes becomes one double quote before the search, so ``5 cats reaches it
    // as "5 cats; tn_normalize makes no such change.
    return search_spans(unicode::replacingOccurrences(trimmed, "``", "\""), limit, english_span_passes);
}

}  // namespace textnorm::lib
