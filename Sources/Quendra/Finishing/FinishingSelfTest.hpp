#pragma once
// The self-test checks of text finishing, run by `quendra --selftest` (see SelfTest/SuiteList).
namespace quendra::SelfTest {

// Groups of inline cases, counted into the caller's failures.
void rulePassChecks(int& failures);
void modelPassDecisionChecks(int& failures);
void modelOutputRepairChecks(int& failures);

// The fact-guard suite: prints its checks and its summary; true when none failed.
bool factGuardChecks();

}  // namespace quendra::SelfTest
