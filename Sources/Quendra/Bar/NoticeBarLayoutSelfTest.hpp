#pragma once
// The self-test of how the bar lays out a notice's or a failure's status: inside the bar, fitting
// its line or wrapped, never wider than the widest bar, and a short notice on the narrow bar.
// One "notice fit: " line per check; main thread.
#include <string>

namespace quendra::NoticeBar {

bool layoutSelfTest();

// One check line: "ok   notice fit: <name>", or "FAIL notice fit: <name>" with the detail on the
// next line; a failure adds 1 to `failures`.
void noticeCheck(const std::string& name, bool passed, const std::string& detail, int& failures);

}  // namespace quendra::NoticeBar
