/*
 * Runs groups and suites and reduces them to one verdict: groups add to a shared failure count,
 * suites each give a bool that ends up in the exit status.
 */
#include "Sources/Quendra/SelfTest/Suites.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <string>

namespace quendra::SelfTest {

bool runGroups(const std::vector<InlineGroup>& groups) {
    int failures = 0;
    for (InlineGroup group : groups) group(failures);
    print(failures == 0 ? std::string("All checks passed.\n")
                        : std::to_string(failures) + " check(s) failed.\n");
    return failures == 0;
}

bool runAll() { return runGroups(inlineGroups()); }

int runSuites(const std::vector<Suite>& suites) {
    bool allPassed = true;
    // The call stands left of && so that it happens even when allPassed is already false; swapped,
    // the first failure would skip every later suite.
    for (const Suite& suite : suites) allPassed = suite() && allPassed;
    return allPassed ? 0 : 1;
}

// Every suite runs with "Power" as the command word, whatever the user stored.
int runSelfTestMode() {
    // A named object, so the override lasts until the run has returned.
    CommandWord::ScopedOverride word{std::string(kOlderCommandWord)};
    return runSuites(selfTestSuites());
}

}  // namespace quendra::SelfTest
