#pragma once
// The auto-add suite's checks of when the recording bar lets clicks through: it ignores the
// mouse while recording and while flashing a message, takes clicks while a dictionary notice
// shows, and ignores them again at once when recording starts or the bar hides. Main thread;
// they show a bar of their own for about a second in all and leave it hidden.
namespace quendra {

void barClickChecks(int& failures);

}  // namespace quendra
