#pragma once
// The self-test's check that no text a Linux user sees speaks of the other platform ("this Mac",
// "macOS", "Finder", "the Dock", "the menu bar", the settings app by a name this desktop does not
// use), over the application's tables of shown texts: Troubleshooting, setup, the permission
// guide, the log checker's findings, Get Help's answers and the agent skill. The features' own
// suites check their on-screen texts the same way.
namespace quendra::SelfTest {

void platformWordChecks(int& failures);

}  // namespace quendra::SelfTest
