/*
 * Converts between ASCII digits and integers without ever wrapping. One template does the unsigned
 * reading for each width, and parse_int64 adds the sign and the signed range on top of it.
 */
#include "TextNorm/tn/en/digits.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <limits>

namespace textnorm::tn::en {
namespace {

template <typename Unsigned>
std::optional<Unsigned> parseUnsigned(std::string_view digits) {
    if (!all_digits(digits)) return std::nullopt;
    constexpr Unsigned largest = std::numeric_limits<Unsigned>::max();
    Unsigned value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<Unsigned>(c - '0');
        // Tests before multiplying, as the product could already have wrapped. For 32 bits,
        // 429496729 may take a final 5, since (4294967295 - 5) / 10 is 429496729, but with a final
        // 6 the limit drops to 429496728.
        if (value > (largest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

bool all_digits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, foundation::isAsciiDigit); }

bool only_digits_and(std::string_view text, std::string_view others) {
    return std::ranges::all_of(text, [&](char c) { return foundation::isAsciiDigit(c) || others.find(c) != std::string_view::npos; });
}

std::optional<uint128> parse_uint128(std::string_view digits) { return parseUnsigned<uint128>(digits); }

std::optional<std::uint32_t> parse_uint32(std::string_view digits) { return parseUnsigned<std::uint32_t>(digits); }

std::optional<std::int64_t> parse_int64(std::string_view text) {
    const bool negative = text.starts_with('-');
    // At most one sign is removed, and the digit check then refuses "+-5" and "--5".
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    const auto magnitude = parseUnsigned<std::uint64_t>(text);
    if (!magnitude) return std::nullopt;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further: 2^63 is allowed with a minus and refused without.
    if (*magnitude > largest + (negative ? 1 : 0)) return std::nullopt;
    // Negating in unsigned arithmetic reaches -2^63, whose magnitude no int64_t holds.
    return negative ? static_cast<std::int64_t>(0 - *magnitude) : static_cast<std::int64_t>(*magnitude);
}

std::string decimal_text(uint128 value) {
    std::string digits;
    // Runs at least once, so that 0 gives "0". Digits come out lowest first and are reversed
    // below.
    do {
        digits += static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    std::ranges::reverse(digits);
    return digits;
}

}  // namespace textnorm::tn::en
