#pragma once
// Reading the application log for the checker: only the last 7 days (back from the newest
// stamp), only entries of an allowed shape, with their allowed indented lines. Every text handed
// out is an entry's shown text: microphone names as "Device A (AirPods)" and the document's masks
// applied, so nothing private leaves the checker.
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::LogCheck {

struct Line {
    int64_t n = 0;  // from 1
    std::string text;
    bool operator==(const Line&) const = default;
};

struct Entry {
    int64_t n = 0;     // the number of its first line
    std::string ts;    // its stamp
    std::string msg;   // the first line after the stamp, the shape's masks applied
    std::vector<Line> cont;
    std::string shape;
    mutable std::optional<std::string> shownText;  // filled by ShownText

    // The continuation lines, each after a line feed.
    std::string continuationText() const;
    // What rule patterns search: the message and the continuation lines; made once.
    const std::string& ruleText() const;

private:
    mutable std::optional<std::string> ruleText_;
};
using EntryRef = std::shared_ptr<const Entry>;

// The shown texts of one read: the microphone names it found become pseudonyms, then the
// document's masks run. Used by one thread at a time (it fills the entries' caches).
class ShownText {
public:
    ShownText(std::shared_ptr<const Rules> rules, std::vector<std::string> names);
    const std::string& operator()(const Entry& entry) const;

private:
    std::shared_ptr<const Rules> rules_;
    std::vector<std::string> names_;
    std::map<std::string, std::string> pseudonyms_;
    std::optional<naturallanguage::Regex> namePattern_;
};

struct Read {
    std::vector<EntryRef> entries;
    std::shared_ptr<const ShownText> shown;
    int64_t lines = 0;
    int64_t before = 0;
    int64_t kept = 0;
    int64_t dropped = 0;
    int64_t devices = 0;
};

inline constexpr int64_t kLogTailBytes = 52'428'800;

// The last 50 MiB of the file as UTF-8 (invalid bytes as U+FFFD); empty text for an empty file;
// nothing when it can't be read.
std::optional<std::string> readLogTail(const std::filesystem::path& file);
// Lines split at line feeds (carriage returns count as line feeds); no last empty piece.
std::vector<std::string> splitLines(std::string_view text);
std::optional<std::string> stamp(std::string_view line, const Rules& rules);
// The stamp `seconds` earlier, or empty text when `stampText` is no valid date.
std::string stampMinus(std::string_view stampText, double seconds);
size_t weekStart(const std::vector<std::string_view>& lines, const Rules& rules);
Read read(std::string_view text, const std::shared_ptr<const Rules>& rules);
// The microphone names of a message, or nothing when the entry must be dropped.
std::optional<std::vector<std::string>> devices(std::string_view message, const Shape& shape,
                                                const Rules& rules);
std::string deviceName(int64_t index, std::string_view name, const std::vector<std::string>& keywords);

inline constexpr double kWeekSeconds = 604'800;

}  // namespace quendra::LogCheck
