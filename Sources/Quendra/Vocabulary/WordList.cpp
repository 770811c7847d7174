/*
 * Turns typed or imported text into new dictionary entries in two stages. For files, csvToWordList
 * cuts each row into cells with csvCells, tidies them and writes one comma-joined line per row;
 * parseWordList then splits such lines into a term and its heard forms. Text already in word-list
 * form can go straight to the second stage. parseWordList returns just the new entries and leaves
 * the given ones as they are.
 */
#include "Sources/Quendra/Vocabulary/WordList.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <unordered_set>
#include <utility>

namespace quendra {
namespace {

// The cell with its commas turned into spaces and its runs of spaces shrunk to one.
std::string tidiedCell(std::string_view cell) {
    // A comma left inside a cell would later read as a break between heard forms, so "sore, or
    // blat" becomes "sore or blat".
    std::string spaced = unicode::replacingOccurrences(cell, ",", " ");
    return unicode::joined(unicode::splitOmittingEmpty(spaced, ' '), " ");
}

bool isHeader(std::string_view firstCell) {
    static const std::array<std::string_view, 4> headers{"term", "word", "words", "word or phrase"};
    std::string lower = unicode::lowercased(firstCell);
    for (auto header : headers)
        if (lower == header) return true;
    return false;
}

char delimiterOf(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return '\t';
    if (line.find(';') != std::string_view::npos)
        return line.find(',') != std::string_view::npos ? ',' : ';';
    return ',';
}

// More characters than `limit` (counting only as far as needed: no character is shorter than a byte).
bool longer(std::string_view text, size_t limit) { return text.size() > limit && unicode::characterCount(text) > limit; }

// The line, its term or one of its heard forms (after the separator, split at commas) holds
// more than a dictionary word or a word-list line may.
bool pastLimits(std::string_view line, std::string_view term, size_t separator) {
    if (longer(line, kMaxWordListLineCharacters) || longer(term, kMaxWordCharacters)) return true;
    if (separator == std::string_view::npos) return false;
    // Each round checks the form up to the next comma; without one, substr takes the whole rest
    // and the loop ends.
    for (std::string_view rest = line.substr(separator + 1);;) {
        const size_t comma = rest.find(',');
        if (longer(unicode::trimmingBlanks(rest.substr(0, comma)), kMaxWordCharacters)) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

ParsedWordList parseWordList(std::string_view text, const std::vector<DictionaryEntry>& existing) {
    std::unordered_set<std::string> seen;
    for (const auto& entry : existing)
        seen.insert(unicode::lowercased(unicode::trimmingBlanks(entry.term)));
    ParsedWordList result;
    for (auto line : unicode::nonEmptyLines(text)) {
        // A colon wins over a comma even if it comes later; with neither, the separator is npos
        // and the whole line is the term.
        size_t separator = line.find(line.find(':') != std::string_view::npos ? ':' : ',');
        std::string term(unicode::trimmingBlanks(line.substr(0, separator)));
        if (term.empty()) continue;
        // Checked before the word is marked as seen, so a later line within the limits can still
        // add the same word.
        if (pastLimits(line, term, separator)) {
            ++result.tooLong;
            continue;
        }
        // The second member of insert's result is false for a word already in the set, which also
        // catches a repeat within the text in another case.
        if (!seen.insert(unicode::lowercased(term)).second) {
            ++result.skipped;
            continue;
        }
        std::string soundsLike;
        if (separator != std::string_view::npos)
            soundsLike = unicode::trimmingBlanks(line.substr(separator + 1));
        result.entries.push_back(
            {foundation::UUID(), std::move(term), std::move(soundsLike), std::nullopt});
    }
    return result;
}

std::vector<std::string> csvCells(std::string_view line) {
    bool wordListShape = line.find('"') == std::string_view::npos &&
                         line.find(':') != std::string_view::npos &&
                         line.find('\t') == std::string_view::npos;
    if (wordListShape) {
        size_t colon = line.find(':');
        // The first cell is kept even when empty, while empty heard forms are dropped: ":x,,y"
        // gives "", "x" and "y".
        std::vector<std::string> cells{std::string(line.substr(0, colon))};
        for (auto& form : unicode::splitOmittingEmpty(line.substr(colon + 1), ','))
            cells.push_back(std::move(form));
        return cells;
    }
    const char delimiter = delimiterOf(line);
    std::vector<std::string> cells;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        // Quotes only switch the state and are not copied, so a doubled quote closes and reopens
        // the cell and leaves no mark in it.
        if (c == '"')
            quoted = !quoted;
        else if (c == delimiter && !quoted)
            cells.push_back(std::exchange(current, {}));
        else
            current += c;
    }
    // The last cell has no delimiter after it; an empty one is kept too.
    cells.push_back(std::move(current));
    return cells;
}

std::string csvToWordList(std::string_view text) {
    // Done up front, since a mark before "Term" would keep isHeader from recognising the header.
    std::string withoutMarks = unicode::replacingOccurrences(text, "\uFEFF", "");
    std::vector<std::string> written;
    for (auto line : unicode::nonEmptyLines(withoutMarks)) {
        std::vector<std::string> cells;
        // Empty cells vanish here, so "Quillon,," becomes plain "Quillon".
        for (const auto& cell : csvCells(line))
            if (auto tidied = tidiedCell(cell); !tidied.empty()) cells.push_back(std::move(tidied));
        if (cells.empty()) continue;
        // Tested only until a row has been written: a header may follow blank rows, while "word"
        // further down is an entry.
        if (written.empty() && isHeader(cells.front())) continue;
        written.push_back(unicode::joined(cells, ", "));
    }
    return unicode::joined(written, "\n");
}

}  // namespace quendra
