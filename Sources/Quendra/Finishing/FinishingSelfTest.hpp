#pragma once
// The self-test checks of text finishing, run by `quendra --selftest` (see SelfTest/SuiteList).
#include <mutex>
#include <string>
#include <vector>

namespace quendra::SelfTest {

// The texts a fake formatter was called with, in the order the calls arrived; read and changed
// only under `lock`.
struct CallLog {
    std::mutex lock;
    std::vector<std::string> items;
};

// Groups of inline cases, counted into the caller's failures.
void rulePassChecks(int& failures);
void modelPassDecisionChecks(int& failures);
void modelOutputRepairChecks(int& failures);

// The fact-guard suite: prints its checks and its summary; true when none failed.
bool factGuardChecks();

// The harness's formatter checks: the time limit against fake slow models, and what a
// self-correction sends to the model (the cue sentence and the one before).
bool formatterTimeLimitChecks();
bool correctionWindowChecks();

// The paragraph-at-a-time suite: chunks, background answers reused at the end, the time limit,
// cache keys, pauses and the paragraph-pass rule.
bool paragraphChecks();

}  // namespace quendra::SelfTest
