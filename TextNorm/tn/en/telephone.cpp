/*
 * Reads a hyphenated text as an upper-case part code if it can, and otherwise tests the text as a
 * telephone number. A number needs at least seven digits, no character outside a small set and one
 * separator or more. Its digit groups are then spelled and joined by commas, a leading "+"
 * becoming the word "plus" in the first group.
 */
#include "TextNorm/tn/en/telephone.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace textnorm::tn::en::telephone {
namespace {

// Used twice: these characters close a group in digit_groups, and parse demands at least one of
// them. "+" is not among them, so "1+555" is one group.
constexpr std::string_view separators = " ()-.";

// The test for emptiness is needed because all_of holds for an empty range.
bool allLetters(std::string_view text) { return !text.empty() && std::ranges::all_of(text, foundation::isAsciiAlpha); }

// "1-800-FLOWERS": at least three pieces, digits and letters both, no lower-case letter.
std::optional<std::string> partCode(std::string_view s) {
    if (std::ranges::any_of(s, foundation::isAsciiLower)) return std::nullopt;
    const auto pieces = split_keeping_empty(s, '-');
    if (pieces.size() < 3) return std::nullopt;
    bool digits = false, letters = false;
    for (const auto piece : pieces) {
        digits = digits || all_digits(piece);
        letters = letters || allLetters(piece);
        if (!all_digits(piece) && !allLetters(piece)) return std::nullopt;
    }
    // Digits alone, as in "555-123-4567", are left to the telephone reading.
    if (!digits || !letters) return std::nullopt;
    std::string spoken;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // The pause depends on the piece before it: letters are followed by a space, a number by a
        // comma, the last piece by nothing.
        if (allLetters(pieces[i])) {
            spoken += pieces[i];
            if (!last) spoken += ' ';
            continue;
        }
        const auto value = parse_int64(pieces[i]);
        // An overflowing number gives up the part code only; parse goes on to the telephone
        // checks, which then refuse the letters.
        if (!value) return std::nullopt;
        spoken += number_to_words(*value);
        if (!last) spoken += ", ";
    }
    return spoken;
}

}  // namespace

std::vector<std::string> digit_groups(std::string_view text) {
    std::vector<std::string> groups;
    std::string current;
    for (const char c : text) {
        if (foundation::isAsciiDigit(c)) {
            // Several separators in a row, such as ") ", close one group only, since the run is
            // empty after the first.
            current += c;
        } else if (separators.find(c) != std::string_view::npos && !current.empty()) {
            groups.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is emptied before the next
            // digit.
            current.clear();
        }
    }
    if (!current.empty()) groups.push_back(std::move(current));
    return groups;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    std::string_view s = written;
    if (s.empty()) return std::nullopt;
    if (s.find('-') != std::string_view::npos)
        if (auto code = partCode(s)) return code;
    if (std::ranges::count_if(s, foundation::isAsciiDigit) < 7) return std::nullopt;
    if (!only_digits_and(s, " ()+-.")) return std::nullopt;
    // A bare run such as "5551234" is left alone. The test runs while the "+" and any space after
    // it are still there, so that space counts as a separator.
    if (s.find_first_of(separators) == std::string_view::npos) return std::nullopt;
    const bool international = s.starts_with('+');
    // Declared outside the branch because `s` views it until the groups are taken.
    std::string rest;
    if (international) {
        rest = unicode::droppingLeading(s.substr(1), unicode::isWhitespace);
        s = rest;
    }
    const auto groups = digit_groups(s);
    if (groups.empty()) return std::nullopt;
    std::vector<std::string> spoken;
    for (const auto& group : groups) spoken.push_back(spell_digits(group));
    // Relies on there being a first group. "plus" joins it without a comma: "plus one, five five
    // five".
    if (international) spoken.front() = "plus " + spoken.front();
    return unicode::joined(spoken, ", ");
}

}  // namespace textnorm::tn::en::telephone
