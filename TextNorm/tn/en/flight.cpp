/*
 * Splits the text into three or four words, checks each one by its place, and passes the airline
 * code and number, joined without a space, to the serial reader. The words before the code are
 * copied as written. A word that doesn't fit its place ends the pass with no answer.
 */
#include "TextNorm/tn/en/flight.hpp"

#include "TextNorm/tn/en/serial.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::flight {
namespace {

bool isFlightWord(std::string_view word) {
    // Only this local view loses the colon, so "Flight:" keeps it in the answer.
    if (word.ends_with(':')) word.remove_suffix(1);
    constexpr std::array<std::string_view, 4> words = {"flight", "Flight", "flights", "Flights"};
    return std::ranges::find(words, word) != words.end();
}

bool isLinkWord(std::string_view word) {
    constexpr std::array<std::string_view, 5> words = {"is", "was", "number", "no.", "No."};
    return std::ranges::find(words, word) != words.end();
}

bool isAirlineCode(std::string_view word) { return word.size() == 2 && std::ranges::all_of(word, foundation::isAsciiUpper); }

bool isFlightNumber(std::string_view word) {
    return !word.empty() && word.size() <= 4 && word.front() != '0' && std::ranges::all_of(word, foundation::isAsciiDigit);
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto words = unicode::splitAtWhitespace(unicode::trimmedWhitespace(text));
    if (words.size() < 3 || words.size() > 4 || !isFlightWord(words[0])) return std::nullopt;
    if (words.size() == 4 && !isLinkWord(words[1])) return std::nullopt;
    // The code and number are the last two words whether or not a link word stands at index 1.
    const auto& code = words[words.size() - 2];
    const auto& number = words.back();
    if (!isAirlineCode(code) || !isFlightNumber(number)) return std::nullopt;
    std::string out;
    // Stops before the code: "flight is UA 857" copies indexes 0 and 1.
    for (std::size_t index = 0; index + 2 < words.size(); ++index) out += words[index] + " ";
    std::string reading;
    if (!serial::code_piece_words(code + number, reading)) return std::nullopt;
    return out + reading;
}

}  // namespace textnorm::tn::en::flight
