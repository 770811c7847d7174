#pragma once
// The self-test checks of the Microphone page's "Now" box and picker (see SelfTest/SuiteList).
namespace quendra::SelfTest {

void microphonePageChecks(int& failures);

}  // namespace quendra::SelfTest
