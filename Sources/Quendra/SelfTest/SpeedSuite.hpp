#pragma once
// The speed suite with the pieces it needs from above its folder: the microphone quality meter
// for the speaking clock, the status menu's rows, and the settings window's sidebar and search.
namespace quendra::SelfTest {

bool speedSuite();

}  // namespace quendra::SelfTest
