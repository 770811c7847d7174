#include "Sources/Quendra/Basics/ShareableLog.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <array>

namespace quendra::AppLog {

namespace {

constexpr size_t kShareableLogBytes = 8u << 20;

// Continuation lines that carry what the user said or what was heard, by their label after the
// indentation: recognized, finished, selected and read-aloud text, the wake listener's words, and
// the finish decisions' candidates.
constexpr std::array<std::string_view, 11> dictatedLabels{
    "heard:", "raw:", "out:", "text:", "selection:", "kept:", "final:", "live:", "before:", "retry:", "skipped:"};

constexpr std::string_view learnMark = "] learn: ";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where "] learn: <digits> correction[s] in " ends in the line, when it is there.
std::optional<size_t> endOfLearnedCount(std::string_view line) {
    for (size_t at = line.find(learnMark); at != std::string_view::npos; at = line.find(learnMark, at + 1)) {
        size_t position = at + learnMark.size();
        const size_t digits = position;
        while (position < line.size() && isDigit(line[position])) ++position;
        if (position == digits) continue;
        std::string_view rest = line.substr(position);
        for (std::string_view noun : {" corrections in ", " correction in "})
            if (rest.starts_with(noun)) return position + noun.size();
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path logURL() { return appLogFile(); }
std::filesystem::path copyURL() { return appLogFile().parent_path() / "Quendra (no dictations).log"; }

std::optional<std::string> shareableLine(std::string_view line) {
    const size_t indent = line.find_first_not_of(' ');
    if (indent != 0 && indent != std::string_view::npos) {
        const std::string_view rest = line.substr(indent);
        for (std::string_view label : dictatedLabels)
            if (rest.starts_with(label)) return std::nullopt;
    }
    if (auto end = endOfLearnedCount(line))
        if (size_t words = line.find(": ", *end); words != std::string_view::npos) return std::string(line.substr(0, words));
    return std::string(line);
}

std::string withoutDictations(std::string_view log) {
    std::string out;
    bool first = true;
    for (size_t start = 0;;) {
        const size_t end = log.find('\n', start);
        const std::string_view piece = log.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (auto kept = shareableLine(piece)) {
            if (!first) out += '\n';
            out += *kept;
            first = false;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::filesystem::path shareableCopy() {
    std::string log;
    try {
        // Its newest entries, from a whole one on: what a long-running log adds before the next
        // launch trims it stays out of memory.
        log = foundation::readFileTail(logURL(), kShareableLogBytes + 1);
        if (auto tail = logTail(log, kShareableLogBytes, kShareableLogBytes)) log = std::move(*tail);
    } catch (...) {
        // A missing or unreadable log gives an empty copy.
    }
    if (!unicode::isValidUTF8(log)) log.clear();
    const auto copy = copyURL();
    try {
        foundation::writeFileAtomically(copy, withoutDictations(log), 0600);
        // An older copy keeps its mode through a rewrite; this one is the user's alone.
        std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } catch (...) {
        // Not reported: the caller opens whatever is there.
    }
    return copy;
}

}  // namespace quendra::AppLog
