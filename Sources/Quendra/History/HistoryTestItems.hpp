#pragma once
// For tests: small dictations and the lines of a history file.
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"
#include "Sources/Quendra/History/HistorySelfTest.hpp"

#include <string>
#include <vector>

namespace quendra::testing {

// 2026-11-08 13:02:00 UTC.
inline constexpr double kBaseDate = 815835720;

// Dictation n: text "d<n>", dated n seconds after the base date unless a date is given.
inline HistoryItem historyItem(int n, std::optional<double> secondsSinceReference = std::nullopt) {
    if (!secondsSinceReference) return SelfTest::historyItem(n);
    return SelfTest::historyItem(n, foundation::dateFromTimeIntervalSinceReferenceDate(*secondsSinceReference));
}

inline std::vector<std::string> texts(const HistoryItems& items) { return SelfTest::historyTexts(items); }

// The older layout: one pretty-printed list, newest first.
inline void writeLegacyFile(const std::filesystem::path& path, const HistoryItems& items) {
    foundation::JSONWriter writer;
    writer.beginArray();
    for (const auto& item : items) item.writeJSON(writer);
    writer.endArray();
    foundation::writeFileAtomically(path, writer.finish());
}

// The non-empty lines of a file; none when it cannot be read.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::string text;
    try {
        text = foundation::readFileText(path);
    } catch (const std::exception&) {
        return lines;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace quendra::testing
