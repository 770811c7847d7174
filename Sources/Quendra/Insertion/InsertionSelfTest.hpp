#pragma once
// The self-test checks of pasting, run by `quendra --selftest` (see SelfTest/SuiteList).
namespace quendra::SelfTest {

// The clipboard loan on a private pasteboard, in real time on the main loop; counted into the
// caller's failures.
void clipboardLoanChecks(int& failures);

// The enhanced-interface switch on apps of the in-memory desktop.
void enhancedAccessibilityChecks(int& failures);

}  // namespace quendra::SelfTest
