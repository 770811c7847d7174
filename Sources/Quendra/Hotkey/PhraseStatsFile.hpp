#pragma once
// phrase-stats.json: a list of entries, each an object of the seven keys "kind", "phrase",
// "hits", "likelyMisses", "wakeSeconds", "heardAs" and "missedAs" (the last two objects of counts).
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::PhraseStats {

// The entries of the file's text; none when it is not a list of whole entries.
std::optional<std::vector<Entry>> decodeEntries(const std::string& text);
// The file's text, a line feed at the end.
std::string entriesJSON(const std::vector<Entry>& entries);

}  // namespace quendra::PhraseStats
