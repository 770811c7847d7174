#include "TextNorm/itn/en/money.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include <cstdint>
#include <limits>

namespace textnorm::itn::en {
namespace {

constexpr std::string_view moneyScales[] = {"trillion", "billion", "million"};

// Cents as written after the point; nothing beyond 99 (that is no amount of cents).
std::optional<std::string> centsText(std::int64_t cents) {
    if (cents < 0 || cents > 99) return std::nullopt;
    return (cents < 10 ? "0" : "") + decimalText(cents);
}

std::optional<std::string> dollarsAndCents(std::string_view dollars, std::string_view cents) {
    const auto whole = words_to_int64(dollars);
    const auto part = words_to_int64(cents);
    const auto written = part ? centsText(*part) : std::nullopt;
    if (!whole || !written) return std::nullopt;
    return "$" + decimalText(*whole) + "." + *written;
}

// "i point d": the integer words, and digit words after the point (at least one).
struct PointNumber {
    std::string integer;
    std::string digits;
};

std::optional<PointNumber> pointNumber(std::string_view integerWords, std::string_view fractionWords) {
    const auto digits = digits_from_words(fractionWords);
    if (!digits || digits->empty()) return std::nullopt;
    if (integerWords.empty()) return PointNumber{"", *digits};
    const auto integer = words_to_int64(integerWords);
    if (!integer) return std::nullopt;
    return PointNumber{decimalText(*integer), *digits};
}

// "five million won", "three billion yen": the sign, the number and the scale word in lower case.
// Without a scale word `matched` stays false.
std::optional<std::string> signedScaleForm(std::string_view lower, std::string_view currency, std::string_view sign,
                                           bool& matched) {
    for (const auto scale : moneyScales) {
        // (Appended, not " " + ...: GCC 12's Release build warns falsely on that concatenation.)
        std::string suffix = " ";
        suffix.append(scale).append(" ").append(currency);
        if (!lower.ends_with(suffix)) continue;
        matched = true;
        const auto amount = words_to_int64(withoutRepeatedSuffix(lower, suffix));
        if (!amount) return std::nullopt;
        return std::string(sign) + decimalText(*amount) + " " + std::string(scale);
    }
    return std::nullopt;
}

// "five million yuan", "two point five million yuan": the word stays.
std::optional<std::string> yuanForm(std::string_view lower, bool& matched) {
    for (const auto scale : moneyScales) {
        const std::string suffix = " " + std::string(scale) + " yuan";
        if (!lower.ends_with(suffix)) continue;
        matched = true;
        const std::string_view number = withoutRepeatedSuffix(lower, suffix);
        const std::string tail = " " + std::string(scale) + " yuan";
        const auto pieces = splitAtEvery(number, " point ");
        if (pieces.size() == 2) {
            const auto value = pointNumber(pieces[0], pieces[1]);
            if (!value || value->integer.empty()) return std::nullopt;
            return value->integer + "." + value->digits + tail;
        }
        const auto amount = words_to_int64(number);
        if (!amount) return std::nullopt;
        return decimalText(*amount) + tail;
    }
    return std::nullopt;
}

// "five million dollars", "two point five billion dollars": the scale word as it was typed.
std::optional<std::string> scaledDollarForm(const CasedText& span) {
    const std::string& lower = span.lower();
    constexpr std::string_view dollars = " dollars";
    for (const auto scale : moneyScales) {
        const std::string suffix = " " + std::string(scale) + std::string(dollars);
        if (!lower.ends_with(suffix)) continue;
        const std::string_view number = std::string_view(lower).substr(0, lower.size() - suffix.size());
        const std::size_t scaleEnd = lower.size() - dollars.size();
        const std::string written(span.writtenPiece(scaleEnd - scale.size(), scaleEnd));
        if (number.find(" point ") != std::string_view::npos) {
            const auto pieces = splitAtEvery(number, " point ");
            const auto value = pieces.size() == 2 ? pointNumber(pieces[0], pieces[1]) : std::nullopt;
            if (!value || value->integer.empty()) return std::nullopt;
            return "$" + value->integer + "." + value->digits + " " + written;
        }
        const auto amount = words_to_int64(number);
        if (!amount) return std::nullopt;
        // A count that holds a larger scale word is one amount said whole: "three billion four
        // hundred million dollars" is $3400000000.
        const auto whole = scaled_whole(number, scale);
        if (whole && *whole <= std::numeric_limits<std::int64_t>::max()) return "$" + decimalText(*whole);
        return "$" + decimalText(*amount) + " " + written;
    }
    return std::nullopt;
}

// "two point five dollars", "point five dollars".
std::optional<std::string> decimalDollarForm(std::string_view lower) {
    constexpr std::string_view dollars = " dollars";
    if (!lower.ends_with(dollars)) return std::nullopt;
    if (lower.find(" point ") != std::string_view::npos) {
        const std::string_view number = withoutRepeatedSuffix(lower, dollars);
        const std::size_t point = number.find(" point ");
        if (point == std::string_view::npos) return std::nullopt;
        const auto value = pointNumber(number.substr(0, point), number.substr(point + 7));
        if (!value) return std::nullopt;
        return "$" + value->integer + "." + value->digits;
    }
    if (lower.size() >= 14 && lower.starts_with("point ")) {
        const auto value = pointNumber("", lower.substr(6, lower.size() - 6 - dollars.size()));
        if (!value) return std::nullopt;
        return "$." + value->digits;
    }
    return std::nullopt;
}

// "five dollars and twenty cents", "five dollars fifty".
std::optional<std::string> dollarsAndCentsForm(std::string_view lower) {
    for (const std::string_view connector : {" united states dollars and ", " dollar and ", " dollars and "}) {
        const std::size_t at = lower.find(connector);
        if (at == std::string_view::npos) continue;
        const std::string_view rest = lower.substr(at + connector.size());
        if (!(rest.size() >= 6 && rest.ends_with(" cents")) && !(rest.size() >= 5 && rest.ends_with(" cent")))
            continue;
        const auto cents = withoutRepeatedSuffix(withoutRepeatedSuffix(rest, " cents"), " cent");
        return dollarsAndCents(lower.substr(0, at), cents);
    }
    // Without "and": "five dollars twenty cents", "one dollar one cent", "five dollars fifty".
    for (const std::string_view connector : {" dollars ", " dollar "}) {
        const std::size_t at = lower.find(connector);
        if (at == std::string_view::npos) continue;
        const std::string_view dollars = lower.substr(0, at);
        const std::string_view rest = lower.substr(at + connector.size());
        if (rest.size() >= 6 && rest.ends_with(" cents")) return dollarsAndCents(dollars, withoutRepeatedSuffix(rest, " cents"));
        if (rest == "one cent") return dollarsAndCents(dollars, "one");
        const auto cents = words_to_int64(rest);
        if (!cents || *cents < 1 || *cents > 99) return std::nullopt;
        return dollarsAndCents(dollars, rest);
    }
    return std::nullopt;
}

// "twenty one dollars", "five fifty dollars".
std::optional<std::string> wholeDollarForm(std::string_view lower) {
    if (lower == "one dollar") return "$1";
    for (const std::string_view unit : {" dollar", " dollars"}) {
        if (!lower.ends_with(unit)) continue;
        const auto amount = dollar_amount(withoutRepeatedSuffix(lower, unit));
        if (!amount) return std::nullopt;
        return "$" + decimalText(*amount);
    }
    return std::nullopt;
}

std::optional<std::string> centsForm(std::string_view lower) {
    if (lower == "one cent") return "$0.01";
    if (!lower.ends_with(" cents")) return std::nullopt;
    const auto cents = words_to_int64(withoutRepeatedSuffix(lower, " cents"));
    const auto written = cents ? centsText(*cents) : std::nullopt;
    if (!written) return std::nullopt;
    return "$0." + *written;
}

}  // namespace

std::optional<std::string> digits_from_words(std::string_view text) {
    std::string digits;
    for (const auto& word : wordsOf(text)) {
        const auto digit = spoken_digit(word);
        if (!digit) return std::nullopt;
        digits.push_back(*digit);
    }
    return digits;
}

std::optional<std::int64_t> dollar_amount(std::string_view text) {
    const auto words = wordsOf(text);
    // "twelve hundred", "ninety nine hundred": hundreds counted past ten. Only a count below one
    // hundred is multiplied: in "twenty two thousand four hundred" the hundred is the number's own.
    if (words.size() >= 2 && words.back() == "hundred") {
        if (const auto hundreds = words_to_int64(joinedWords(std::span(words).first(words.size() - 1))))
            if (*hundreds >= 1 && *hundreds <= 99) return *hundreds * 100;
    }
    if (words.size() >= 2 && names_one_to_nine(words[0])) {
        const auto hundreds = words_to_int64(words[0]);
        const auto rest = words_to_int64(joinedWords(std::span(words).subspan(1)));
        if (hundreds && rest && *rest >= 10 && *rest <= 99) return *hundreds * 100 + *rest;
    }
    return words_to_int64(text);
}

namespace money {

std::optional<std::string> parse(std::string_view text) {
    const CasedText span(trimmedText(text));
    const std::string& lower = span.lower();
    if (lower == "one dollars") return std::nullopt;
    // Won, yen and yuan: the first currency whose scale form the span has decides; when its
    // number is none, only the dollar forms remain.
    bool matched = false;
    std::optional<std::string> scaled = signedScaleForm(lower, "won", "₩", matched);
    if (!matched) scaled = signedScaleForm(lower, "yen", "¥", matched);
    if (!matched) scaled = yuanForm(lower, matched);
    if (scaled) return scaled;
    if (auto dollars = scaledDollarForm(span)) return dollars;
    if (auto dollars = decimalDollarForm(lower)) return dollars;
    if (auto dollars = dollarsAndCentsForm(lower)) return dollars;
    if (auto dollars = wholeDollarForm(lower)) return dollars;
    return centsForm(lower);
}

}  // namespace money
}  // namespace textnorm::itn::en
