#pragma once
// The developer's check that sounds really play: for twoThree and then tap, two players of the
// usual start sound, one played and one only readied. After the play's check delay each gives a
// line, "<style>: played sound moving: <true|false> (at <s> s after <wait> s); never-played
// sound flagged: <true|false>"; the check passes when both played sounds moved and neither
// unplayed one did. No player at all (no sound server) fails at once. Runs the main loop while
// it waits, so the output's callbacks go on.
#include <functional>
#include <string>

namespace avfoundation {
class AudioOutput;
}
namespace foundation {
class MainLoop;
}

namespace quendra {

bool soundCheck(avfoundation::AudioOutput& output, foundation::MainLoop& loop,
                const std::function<void(const std::string& line)>& print);

}  // namespace quendra
