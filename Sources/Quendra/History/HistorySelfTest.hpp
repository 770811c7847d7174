#pragma once
// The dictation history suite of the self-test mode (also `quendra --selftest-history`): on real
// files in a folder of its own under the temporary folder, how the store keeps, compacts,
// counts, deletes, copies the older file, appends and exports dictations. It never touches the
// user's history, and removes its folder at the end. QUENDRA_HISTORY_RED=1 makes every block
// fail on purpose, to show that each one can.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::SelfTest {

// True when every check passed.
bool historyChecks();

// The suite's dictation n: app "Notes", raw "raw <n>", text "d<n>", dated n seconds after
// 2026-11-08 13:02:00 UTC unless a date is given, so a larger n is a newer dictation.
HistoryItem historyItem(int n, std::optional<foundation::Date> date = std::nullopt);
foundation::Date historyBaseDate();
// The finished texts of the items, in their order.
std::vector<std::string> historyTexts(const HistoryItems& items);

// The rows and fields of CSV text: commas and line feeds end fields and rows outside double
// quotes, carriage returns are dropped, "" inside quotes is one quote.
std::vector<std::vector<std::string>> readCSV(const std::string& text);

}  // namespace quendra::SelfTest
