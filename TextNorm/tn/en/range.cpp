/*
 * Tries the operator shapes in a fixed order, "mid-", "+", "x" and last "-", cutting the text at
 * the first such mark and giving each end to another pass. The two readings are then joined by a
 * word or sign, and an end without a reading voids the join. A "mid-" prefix or a split at "+"
 * settles the answer even when it is nothing, while a failed "x" goes on to the hyphen. Within
 * hyphen ranges the kind of the ends picks the pass that reads them.
 */
#include "TextNorm/tn/en/range.hpp"

#include "TextNorm/tn/en/cardinal.hpp"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/measure.hpp"
#include "TextNorm/tn/en/mod.hpp"
#include "TextNorm/tn/en/money.hpp"
#include "TextNorm/tn/en/time.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace textnorm::tn::en::range {
namespace {

struct Sides {
    std::string left, right;
};

// The trimmed texts on either side of the first `mark`; nothing without one or with an empty side.
std::optional<Sides> sidesOf(std::string_view s, char mark) {
    // Only the first mark cuts: "1-2-3" gives "1" and "2-3". A leading mark, as in "-5", leaves
    // the left side empty and so yields nothing.
    const auto at = s.find(mark);
    if (at == std::string_view::npos) return std::nullopt;
    Sides sides{unicode::trimmedWhitespace(s.substr(0, at)), unicode::trimmedWhitespace(s.substr(at + 1))};
    if (sides.left.empty() || sides.right.empty()) return std::nullopt;
    return sides;
}

// Both readings are computed before the call, so a missing left one does not spare the work on the
// right.
std::optional<std::string> joinedReadings(std::optional<std::string> left, std::optional<std::string> right,
                                          std::string_view joint) {
    if (!left || !right) return std::nullopt;
    return *left + std::string(joint) + *right;
}

// Strings and not chars, since all of these but "$" take several bytes in UTF-8.
constexpr std::array<std::string_view, 5> CURRENCY_SYMBOLS = {"$", "£", "¥", "₩", "€"};

bool startsWithCurrency(std::string_view text) {
    for (const auto symbol : CURRENCY_SYMBOLS)
        if (text.starts_with(symbol)) return true;
    return false;
}

// An optional "'", digits and a final "s": "1980s", "'90s".
bool isDecade(std::string_view text) {
    if (text.starts_with('\'')) text.remove_prefix(1);
    // The size test comes after the apostrophe is dropped, so "'s" and "s" fail for want of a
    // digit.
    return text.size() >= 2 && text.back() == 's' && all_digits(text.substr(0, text.size() - 1));
}

std::optional<std::string> rangeWords(const Sides& sides) {
    const auto& [left, right] = sides;
    // Both ends need a symbol to be read as money; "$5-10" goes on to the tests below.
    if (startsWithCurrency(left) && startsWithCurrency(right))
        return joinedReadings(money::parse(left), money::parse(right), " to ");
    if (auto times = joinedReadings(time::parse(left), time::parse(right), " to ")) return times;
    // The unit is written once, after the right end, so only that end is tried as a measure and
    // the left one is a plain number: "5-10 kg".
    if (auto measured = measure::parse(right)) return joinedReadings(cardinal::parse(left), measured, " to ");
    if (isDecade(left) && isDecade(right)) return joinedReadings(date::parse(left), date::parse(right), " to ");
    // A four-digit left end counts as a year. In "1990-1995" both ends are years, in "1990-95" the
    // right one is the cardinal "ninety five". The dereference in the lambda relies on its input
    // being four digits, which always fit 32 bits.
    if (left.size() == 4 && all_digits(left) && all_digits(right)) {
        const auto year = [](std::string_view digits) { return date::verbalize_year(*parse_uint32(digits)); };
        const auto rightWords = right.size() == 4 ? std::optional(year(right)) : cardinal::parse(right);
        return joinedReadings(year(left), rightWords, " to ");
    }
    return joinedReadings(cardinal::parse(left), cardinal::parse(right), " - ");
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    const std::string_view s = written;
    // Must come before the hyphen split, which would take "mid" for the left end.
    if (s.starts_with("mid-")) {
        auto period = date::parse(s.substr(4));
        if (!period) return std::nullopt;
        return "mid " + *period;
    }
    if (const auto sum = sidesOf(s, '+')) return joinedReadings(cardinal::parse(sum->left), cardinal::parse(sum->right), " plus ");
    if (const auto dimension = sidesOf(s, 'x'))
        if (auto product = joinedReadings(cardinal::parse(dimension->left), cardinal::parse(dimension->right), " x "))
            return product;
    const auto sides = sidesOf(s, '-');
    if (!sides) return std::nullopt;
    return rangeWords(*sides);
}

}  // namespace textnorm::tn::en::range
