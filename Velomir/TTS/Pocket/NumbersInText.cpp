/*
 * Reads signed 64-bit decimals strictly, finds the number at the end of a name and prints lists of
 * numbers. trailingNumber() only finds where the final numeric run starts; decimalInteger() then
 * decides whether it is a number.
 */
#include "Velomir/TTS/Pocket/NumbersInText.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <charconv>

namespace velomir {

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // from_chars takes a "-" but no "+".
    if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters, as in "12a", and values beyond 64 bits both give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> trailingNumber(std::string_view name) {
    const auto characters = unicode::graphemeClusters(name);
    std::size_t runStart = name.size();
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (!unicode::hasNumericValue(unicode::codePoints(*it).front())) break;
        runStart = static_cast<std::size_t>(it->data() - name.data());
    }
    if (runStart == name.size()) return std::nullopt;
    // from_chars reads only ASCII digits, so a run holding other numeric characters yields
    // nothing, not a shorter number.
    return decimalInteger(name.substr(runStart));
}

std::string bracketedList(const std::vector<std::int64_t>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out + "]";
}

}  // namespace velomir
