/*
 * Finds the number a name ends in by walking back over its characters, and formats lists of
 * numbers for messages.
 */
#include "Velomir/Foundation/NumbersInText.hpp"

#include "Velomir/Foundation/DecimalIdentifier.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {

std::optional<std::int64_t> trailingNumber(std::string_view name) {
    const auto characters = unicode::graphemeClusters(name);
    std::size_t runStart = name.size();
    // runStart moves back to the first byte of the run: for "out_12" it goes from 6 to 5 to 4, and
    // "12" is parsed.
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        if (!unicode::hasNumericValue(unicode::codePoints(*it).front())) break;
        runStart = static_cast<std::size_t>(it->data() - name.data());
    }
    if (runStart == name.size()) return std::nullopt;
    return parseDecimalInteger(name.substr(runStart));
}

std::string bracketedList(const std::vector<std::int64_t>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? ", " : "") + std::to_string(numbers[i]);
    return out + "]";
}

}  // namespace velomir
