/*
 * Text helpers for the spoken-to-written passes: conversion between integers and digits, splitting
 * and trimming, whole-word search, and CasedText, which finds the written form of a piece located
 * in the lower-cased text. The split and affix functions return views into the caller's text,
 * which must outlive them, while trimmedText, wordsOf and joinedWords return strings of their own.
 */
#include "TextNorm/itn/en/spoken_text.hpp"

#include "TextNorm/tn/en/digits.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace textnorm::itn::en {

std::string decimalText(SpokenInteger value) {
    // The magnitude as unsigned, so the most negative value has one too.
    const auto magnitude = value < 0 ? -static_cast<tn::en::uint128>(value) : static_cast<tn::en::uint128>(value);
    std::string text = value < 0 ? "-" : "";
    text.append(tn::en::decimal_text(magnitude));
    return text;
}

std::optional<SpokenInteger> integerFromDigits(std::string_view digits) {
    const auto value = tn::en::parse_uint128(digits);
    // All ones shifted right by one is the largest signed 128-bit value; anything above it would
    // turn negative in the cast.
    if (!value || *value > (~tn::en::uint128{0} >> 1)) return std::nullopt;
    return static_cast<SpokenInteger>(*value);
}

std::optional<std::int64_t> narrowedTo64(std::optional<SpokenInteger> value) {
    if (!value || *value > INT64_MAX || *value < INT64_MIN) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::string trimmedText(std::string_view text) { return unicode::trimmedWhitespace(text); }

std::vector<std::string> wordsOf(std::string_view text) { return unicode::splitAtWhitespace(text); }

std::string joinedWords(std::span<const std::string> words) {
    std::string out;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (index > 0) out.push_back(' ');
        out += words[index];
    }
    return out;
}

// N separators give N + 1 pieces, empty ones included, so a caller that tests for two pieces asks
// for exactly one separator. The separator must not be empty, as the search moves on by its
// length.
std::vector<std::string_view> splitAtEvery(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string_view withoutRepeatedSuffix(std::string_view text, std::string_view suffix) {
    // Every text ends with the empty suffix, so without this return the loop would never finish.
    if (suffix.empty()) return text;
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

std::string_view withoutRepeatedPrefix(std::string_view text, std::string_view prefix) {
    if (prefix.empty()) return text;
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return text;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), word) != choices.end();
}

namespace {

// Steps back over UTF-8 continuation bytes (top bits 10) to the first byte of the character that
// ends at `offset`. For a two-byte character at the start and offset 2, it skips one byte and
// returns 0.
std::size_t characterStartBefore(std::string_view text, std::size_t offset) {
    while (offset > 0 && (static_cast<unsigned char>(text[offset - 1]) & 0xC0) == 0x80) --offset;
    return offset > 0 ? offset - 1 : 0;
}

// Whether the character that ends at `end` (or begins at `begin`) is a letter or a digit.
bool letterOrDigitEndsAt(std::string_view text, std::size_t end) {
    if (end == 0) return false;
    const std::size_t start = characterStartBefore(text, end);
    const auto points = unicode::codePoints(text.substr(start, end - start));
    return !points.empty() && (unicode::isLetter(points.back()) || unicode::isNumber(points.back()));
}

bool letterOrDigitBeginsAt(std::string_view text, std::size_t begin) {
    if (begin >= text.size()) return false;
    // Four bytes hold the longest UTF-8 character; whatever follows it in the slice is ignored,
    // since only the first code point is tested.
    const auto points = unicode::codePoints(text.substr(begin, 4));
    return !points.empty() && (unicode::isLetter(points.front()) || unicode::isNumber(points.front()));
}

}  // namespace

std::size_t findWholeWord(std::string_view text, std::string_view word) {
    if (word.empty()) return std::string_view::npos;
    // In "that at", the "at" at 2 is rejected for the "h" before it, and the search resumes one
    // byte later and finds the one at 5.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        if (!letterOrDigitEndsAt(text, at) && !letterOrDigitBeginsAt(text, at + word.size())) return at;
    return std::string_view::npos;
}

bool containsWholeWord(std::string_view text, std::string_view word) {
    return findWholeWord(text, word) != std::string_view::npos;
}

CasedText::CasedText(std::string_view text) : written_(text), lower_(unicode::lowercased(text)) {
    // For pure ASCII of equal length both texts share their offsets, so shiftedOffsets_ stays
    // empty and writtenOffset returns its argument, capped at the text's size.
    if (lower_.size() == written_.size() && std::all_of(written_.begin(), written_.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        }))
        return;
    // Walk the characters: each keeps its place in the written text, and where its lower-case
    // form has another length the offsets after it move apart.
    std::size_t lowerOffset = 0;
    for (std::size_t start = 0; start < written_.size();) {
        std::size_t end = start + 1;
        while (end < written_.size() && (static_cast<unsigned char>(written_[end]) & 0xC0) == 0x80) ++end;
        const std::size_t lowerLength = unicode::lowercased(std::string_view(written_).substr(start, end - start)).size();
        // The pair marks where the next character starts in each text. If a two-byte first
        // character has a three-byte lower-case form, (3, 2) is stored, and lower offset 4 later
        // maps to 2 + (4 - 3) = 3.
        if (lowerLength != end - start) shiftedOffsets_.emplace_back(lowerOffset + lowerLength, end);
        lowerOffset += lowerLength;
        start = end;
    }
}

std::size_t CasedText::writtenOffset(std::size_t lowerOffset) const {
    std::size_t lowerAnchor = 0, writtenAnchor = 0;
    // The pairs were stored in ascending order, so the last one not beyond the offset is the
    // anchor, and the loop may stop at the first that is.
    for (const auto& [lowerStart, writtenStart] : shiftedOffsets_) {
        if (lowerStart > lowerOffset) break;
        lowerAnchor = lowerStart;
        writtenAnchor = writtenStart;
    }
    return std::min(written_.size(), writtenAnchor + (lowerOffset - lowerAnchor));
}

// Takes offsets in the lower-cased text. In "Five Million Dollars", 5 to 12 gives "Million".
// Offsets past the end are clamped and a reversed pair gives an empty view; the view points into
// this object.
std::string_view CasedText::writtenPiece(std::size_t begin, std::size_t end) const {
    const std::size_t from = writtenOffset(std::min(begin, lower_.size()));
    const std::size_t to = writtenOffset(std::min(end, lower_.size()));
    return std::string_view(written_).substr(from, to > from ? to - from : 0);
}

std::string_view CasedText::writtenTail(std::size_t count) const {
    const std::size_t length = std::min(count, lower_.size());
    return writtenPiece(lower_.size() - length, lower_.size());
}

}  // namespace textnorm::itn::en
