#include "TextNorm/itn/en/decimal.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

namespace textnorm::itn::en {
namespace {

// The digits the words after "point" say: one per digit word, all of a number's otherwise, and a
// tens word with a unit word after it as the two digits of their sum.
std::optional<std::string> fractionDigits(const std::vector<std::string>& words) {
    std::string digits;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (const auto digit = spoken_digit(words[index])) {
            digits.push_back(*digit);
            continue;
        }
        std::string spoken = words[index];
        if (tens_value(spoken) && index + 1 < words.size() && names_one_to_nine(words[index + 1]))
            spoken += " " + words[++index];
        const auto value = words_to_number(spoken);
        if (!value) return std::nullopt;
        digits += decimalText(*value);
    }
    return digits;
}

}  // namespace

std::optional<std::string> decimal_from_words(std::string_view text) {
    bool negative = false;
    for (const std::string_view sign : {"minus ", "negative "}) {
        if (text.starts_with(sign)) {
            text.remove_prefix(sign.size());
            negative = true;
            break;
        }
    }
    std::string_view integerWords, fractionWords;
    if (text.starts_with("point ")) {
        fractionWords = text.substr(6);
    } else {
        const std::size_t point = text.find(" point ");
        if (point == std::string_view::npos) return std::nullopt;
        integerWords = text.substr(0, point);
        fractionWords = text.substr(point + 7);
    }
    std::string integer;
    if (!integerWords.empty()) {
        const auto value = words_to_number(integerWords);
        if (!value) return std::nullopt;
        integer = decimalText(*value);
    }
    const auto digits = fractionDigits(wordsOf(fractionWords));
    if (!digits || digits->empty()) return std::nullopt;
    return (negative ? "-" : "") + integer + "." + *digits;
}

namespace decimal {

std::optional<std::string> parse(std::string_view text) {
    const CasedText span(trimmedText(text));
    const std::string& lower = span.lower();
    struct Scale {
        std::string_view word;
        SpokenInteger size;
    };
    constexpr SpokenInteger thousand = 1000;
    for (const auto [scale, size] : {Scale{"trillion", thousand * thousand * thousand * thousand},
                                     Scale{"billion", thousand * thousand * thousand}, Scale{"million", thousand * thousand},
                                     Scale{"thousand", thousand}}) {
        if (!lower.ends_with(scale)) continue;
        const std::string number = trimmedText(std::string_view(lower).substr(0, lower.size() - scale.size()));
        const std::string written(span.writtenTail(scale.size()));
        if (number.starts_with("point ") || number.find(" point ") != std::string::npos) {
            if (const auto value = decimal_from_words(number)) return *value + " " + written;
        } else if (const auto value = words_to_number(number)) {
            // A count of a thousand or more before the scale word is one number said whole:
            // "eleven hundred thousand" is 1100000, "two million five hundred thousand" 2500000,
            // while "two thousand three thousand" is no one number and keeps its scale word.
            if (const auto whole = scaled_whole(number, scale)) return decimalText(*whole);
            // "one thousand and two thousand": an "and" before a count scaled like the number
            // before it joins two numbers, which the cardinal pass writes.
            if (*value >= 1000 && number.find(" and ") != std::string::npos) return std::nullopt;
            return decimalText(*value) + " " + written;
        }
        break;
    }
    return decimal_from_words(lower);
}

}  // namespace decimal
}  // namespace textnorm::itn::en
