#include "Velomir/TTS/FrontEnd/EnglishAbbreviations.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace velomir {
namespace {

using naturallanguage::Regex;
using naturallanguage::RegexMatch;
using Reading = std::pair<std::string_view, std::string_view>;

// Titles, read so before a capitalized word.
constexpr std::array<Reading, 14> titles{{{"Dr", "Doctor"},
                                           {"Mr", "Mister"},
                                           {"Mrs", "Missus"},
                                           {"Ms", "Miz"},
                                           {"Prof", "Professor"},
                                           {"St", "Saint"},
                                           {"Mt", "Mount"},
                                           {"Ft", "Fort"},
                                           {"Rev", "Reverend"},
                                           {"Capt", "Captain"},
                                           {"Sgt", "Sergeant"},
                                           {"Lt", "Lieutenant"},
                                           {"Gov", "Governor"},
                                           {"Sen", "Senator"}}};

// Street designators, read so after a street's name or an ordinal.
constexpr std::array<Reading, 16> designators{{{"St", "Street"},
                                                {"Ave", "Avenue"},
                                                {"Rd", "Road"},
                                                {"Dr", "Drive"},
                                                {"Blvd", "Boulevard"},
                                                {"Ln", "Lane"},
                                                {"Ct", "Court"},
                                                {"Pl", "Place"},
                                                {"Sq", "Square"},
                                                {"Ter", "Terrace"},
                                                {"Pkwy", "Parkway"},
                                                {"Hwy", "Highway"},
                                                {"Cir", "Circle"},
                                                {"Expy", "Expressway"},
                                                {"Fwy", "Freeway"},
                                                {"Trl", "Trail"}}};

std::optional<std::string_view> readingIn(const auto& table, std::string_view abbreviation) {
    const auto found = std::ranges::find(table, abbreviation, &Reading::first);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

const Regex& abbreviationPattern() {
    static const Regex pattern = [] {
        std::string alternatives;
        const auto add = [&](const auto& table) {
            for (const auto& [abbreviation, reading] : table)
                if (alternatives.find("|" + std::string(abbreviation) + "|") == std::string::npos)
                    alternatives += std::string(abbreviation) + "|";
        };
        alternatives = "|";
        add(titles);
        add(designators);
        alternatives = alternatives.substr(1, alternatives.size() - 2);
        return Regex::compile(R"((?<![\p{L}\p{N}.'’-])()" + alternatives + R"()(\.?)(?![\p{L}\p{N}'’-]|\.[\p{L}\p{N}]))").value();
    }();
    return pattern;
}

const Regex& ordinalPattern() {
    static const Regex pattern = Regex::compile(R"(^[0-9]+(?:st|nd|rd|th)$)").value();
    return pattern;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWordByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-';
}
bool startsCapitalized(std::string_view text) {
    const auto scalars = unicode::codePoints(text.substr(0, std::min<std::size_t>(text.size(), 4)));
    return !scalars.empty() && unicode::isUppercase(scalars.front());
}

// What stands around an abbreviation: the word before it (on its line) and the text after it.
struct Neighbours {
    std::string_view wordBefore;
    bool wordBeforeStartsSentence = false;
    std::string_view after;  // from the first character that is no blank or tab
};

Neighbours neighboursOf(std::string_view text, const RegexMatch& match) {
    Neighbours around;
    std::size_t end = match.range.start;
    while (end > 0 && isBlank(text[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isWordByte(text[start - 1])) --start;
    around.wordBefore = text.substr(start, end - start);
    std::size_t before = start;
    while (before > 0 && isBlank(text[before - 1])) --before;
    around.wordBeforeStartsSentence = before == 0 || std::string_view(".!?\n").find(text[before - 1]) != std::string_view::npos;
    std::size_t next = match.range.end;
    while (next < text.size() && isBlank(text[next])) ++next;
    around.after = text.substr(next);
    return around;
}

bool namesAStreet(std::string_view word) {
    return !word.empty() && (startsCapitalized(word) || ordinalPattern().search(word));
}

}  // namespace

std::string expandingAbbreviationsByContext(std::string_view text) {
    return abbreviationPattern().replacingMatches(text, [&](const RegexMatch& match) -> std::optional<std::string> {
        const auto abbreviation = match.group(text, 1);
        const bool pointed = !match.group(text, 2).empty();
        const auto around = neighboursOf(text, match);
        const bool beforeName = startsCapitalized(around.after);
        const bool afterStreetName = namesAStreet(around.wordBefore);
        const auto title = readingIn(titles, abbreviation);
        const auto designator = readingIn(designators, abbreviation);
        // Between two capitalized words a title follows a sentence's first word ("Thanks Dr.
        // Lee"); after a street's name within a sentence the point ends the sentence ("on Elm
        // St. Please call").
        const bool readAsTitle = title && beforeName && !(designator && afterStreetName && pointed &&
                                                          !around.wordBeforeStartsSentence);
        if (readAsTitle) return std::string(*title);
        if (!designator || !afterStreetName) return std::nullopt;
        // The point stays where the sentence ends with the designator.
        const bool endsSentence = around.after.empty() || beforeName || around.after.front() == '\n' ||
                                  std::string_view("\"')]").find(around.after.front()) != std::string_view::npos;
        return std::string(*designator) + (pointed && endsSentence ? "." : "");
    });
}

}  // namespace velomir
