/*
 * Runs the learning, notice and bar checks in that order on one failure count, prints a closing
 * line, and returns true only if the count is still zero.
 */
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddChecks.hpp"

#include <chrono>

namespace quendra::DictionaryAutoAdd {

foundation::Date selfTestNow() { return foundation::Date(std::chrono::seconds(1793000000)); }

void selfTestCheck(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectString("auto-add: " + name, got, want, failures);
}

bool selfTest(BarChecks barChecks, SettingsIndexLines indexLines) {
    int failures = 0;
    learningChecks(failures);
    noticeChecks(failures, indexLines);
    // Without bar checks their skip lines are printed and nothing is counted, so the suite can
    // still pass.
    if (barChecks) barChecks(failures);
    else skipBarChecks();
    SelfTest::print(failures == 0 ? "Auto-add checks passed.\n"
                                  : std::to_string(failures) + " auto-add check(s) failed.\n");
    return failures == 0;
}

}  // namespace quendra::DictionaryAutoAdd
