#pragma once
// The learned-context log, learned-context.jsonl in the application folder: one compact JSON
// line per correction found (everyday ones included) with its neighbouring words, the app and
// whether it turned a dictionary replacement back. Only ever appended to; nothing reads it back.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Learning/Corrections.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace quendra::ContextLog {

inline constexpr const char* fileName = "learned-context.jsonl";

struct Entry {
    foundation::Date date;
    std::string app;
    std::string heard, term, left, right;
    bool everyday = false;
    bool undo = false;  // the user typed back what a dictionary entry had replaced
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const std::vector<Learner::Correction>& corrections, const std::string& app,
                           const std::vector<DictionaryEntry>& dictionary, foundation::Date date);
// The line of one entry, without its line feed.
std::string line(const Entry& entry);
// Appends the corrections' lines in one write to the log in `folder`, made (mode 0600) when
// missing; an empty batch touches nothing. Failures are dropped.
void append(const std::vector<Learner::Correction>& corrections, const std::string& app,
            const std::vector<DictionaryEntry>& dictionary, const std::filesystem::path& folder, foundation::Date now);

}  // namespace quendra::ContextLog
