#pragma once
// The runs of the self-test mode. `runAll` runs the application's groups of inline cases with one
// failure count and prints the closing line; `selfTestSuites` lists every suite of
// `quendra --selftest` in the order they run; `runSuites` runs suites to the end and gives the
// exit status.
#include <functional>
#include <vector>

namespace quendra::SelfTest {

// A group of inline cases adds its failed checks to the count it is given.
using InlineGroup = void (*)(int& failures);
// A suite prints its own lines and summary and gives true when none of its checks failed.
using Suite = std::function<bool()>;

const std::vector<InlineGroup>& inlineGroups();
const std::vector<Suite>& selfTestSuites();

// Runs `groups` and prints "<n> check(s) failed." or "All checks passed."; true when none failed.
bool runGroups(const std::vector<InlineGroup>& groups);
bool runAll();  // runGroups(inlineGroups())

// Runs every suite, even after one failed; 0 when all gave true, else 1.
int runSuites(const std::vector<Suite>& suites);
int runSelfTestMode();  // runSuites(selfTestSuites()) with the command word "Power" in force

}  // namespace quendra::SelfTest
