#pragma once
// The self-test checks of the microphones, run by `quendra --selftest` (see SelfTest/SuiteList).
namespace quendra::SelfTest {

// Groups of inline cases, counted into the caller's failures.
void micLevelChecks(int& failures);
void micRouteChecks(int& failures);
void micQualityChecks(int& failures);

}  // namespace quendra::SelfTest
