#pragma once
// The shortcut sheet self-test's groups for the two tips that point at a shortcut: the
// listening-key tip (when it is due, its texts, its buttons) and the headset tip (which
// microphone starts count, its snooze, what its answers settle, its texts), with
// word-notices.json encoded and decoded in memory, a file from before the tips included.
// Nothing is written anywhere.
#include "Sources/Quendra/VoiceCommands/ShortcutSheetChecks.hpp"

#include <string>
#include <vector>

namespace quendra::ShortcutSheet {

// Runs both groups; returns the bodies of the two tips' texts, for the em-dash check.
std::vector<std::string> tipChecks(Checks& c);

}  // namespace quendra::ShortcutSheet
