#pragma once
// The microphone modes of the command line: `--listen-mic` prints which microphone dictation
// and the wake word would use under every choice; `--mic-test [uid]` starts and stops the
// dictation recorder five times and reports how fast audio came.
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Clock;
}

namespace quendra {

class Recorder;
class Settings;

struct ListenMicInput {
    std::vector<MicInput> inputs;
    std::vector<MicKind> order;
    bool headphonesForPower = true;
    bool lidClosed = false;
    std::optional<std::string> defaultUID;
};
// What `--listen-mic` reads: the inputs, lid and default input now, the order and the switch.
ListenMicInput listenMicInput(const coreaudio::AudioHardware& hardware, const Settings& settings);
// The lines of `--listen-mic`, each ending in a line feed.
std::string listenMicReport(const ListenMicInput& input);
int runListenMicMode();

// The pause between rounds in whole microseconds: `MIC_TEST_GAP` read as a number, 1 s when it
// is absent, not a number, not finite, below -1 µs or too long for 32 bits of microseconds.
uint32_t micTestGapMicroseconds(const std::optional<std::string>& text);

struct MicTestRun {
    Recorder& recorder;
    std::string choice;
    foundation::Clock& clock;                      // times the start call
    std::function<void(double seconds)> sleep;     // the recorder works meanwhile
    std::function<void(const std::string& line)> print;
    uint32_t gapMicroseconds = 1000000;
};
// Five rounds of start, 2 s, stop, one line each.
void runMicTest(const MicTestRun& run);
int runMicTestMode(const std::vector<std::string>& arguments);

}  // namespace quendra
