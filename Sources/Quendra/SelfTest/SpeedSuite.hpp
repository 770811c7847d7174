#pragma once
// The speed suite with the pieces it needs from above its folder: the microphone quality meter
// for the speaking clock and the status menu's rows. The settings window's tabs and search are
// not here yet, so those two checks print their skip lines.
namespace quendra::SelfTest {

bool speedSuite();

}  // namespace quendra::SelfTest
