#pragma once
// The two halves of the auto-add suite, sharing its check line, failure count and fixed time.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"

#include <string>

namespace quendra::DictionaryAutoAdd {

// 1,793,000,000 s after 1970: 26 October 2026, 07:33:20 UTC.
foundation::Date selfTestNow();
// One check line under the suite's infix "auto-add: ", compared by printed form.
void selfTestCheck(const std::string& name, const std::string& got, const std::string& want, int& failures);

void learningChecks(int& failures);  // counting, undo, older files, phrases
void noticeChecks(int& failures, SettingsIndexLines indexLines);  // cadence, buttons, notice texts, settings
void skipBarChecks();                // the bar's checks' "skip" lines, when no bar is given

}  // namespace quendra::DictionaryAutoAdd
