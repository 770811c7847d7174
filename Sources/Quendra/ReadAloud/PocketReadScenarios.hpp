#pragma once
// Scenarios of the natural-voice read that the unit tests and the self-test both act out: a
// scripted voice for the piece reader (it says the queued pieces in order and fails where its
// script says), the eight test pieces, and the player's device-change and route-change trials
// on a recording output under a clock that moves only when the trial moves it.
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/ReadAloud/FakeOutput.hpp"
#include "Sources/Quendra/ReadAloud/PieceReader.hpp"
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quendra::PocketRead {

// "Piece number <j> has a few words in it, and then some more words after the comma, so it can
// be cut." for j from 0 to 7.
std::vector<std::string> testPieces();
// Every text is contained in the piece at `index` (true for no texts).
bool partsOfPiece(const std::vector<std::string>& texts, const std::vector<std::string>& pieces, std::size_t index);
// Every text ends with ",", ":" or ".".
bool allEndAtClause(const std::vector<std::string>& texts);
// Every text weighs at most the reading limit.
bool allWithinWeight(const std::vector<std::string>& texts);

// A voice that says queued pieces in order and fails where the script says.
struct ScriptedVoice {
    // Whether saying `piece` fails now (`restarts` so far).
    std::function<bool(const Piece& piece, int restarts)> fails = [](const Piece&, int) { return false; };
    int startFailures = 0;  // the first calls that cannot start
    std::string failReason = "frame error", startReason = "no engine";
    int calls = 0, restarts = 0;
    std::vector<std::string> said, logs, skippedNow;

    ReadSteps steps();
    // Reads `pieces` with `steps()`; the scripted voice answers at once, so the read is over when
    // this returns.
    ReadResult read(const std::vector<std::string>& pieces);
};

}  // namespace quendra::PocketRead

namespace quendra {

// A recording output and a player on it (its log discarded), under a clock of their own that
// starts `startSeconds` after 1970 and moves only when told.
struct VoicePlaybackPair {
    explicit VoicePlaybackPair(long long startSeconds);
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    FakeOutput output{loop};
    VoicePlayer player{output, loop, clock, [](const std::string&) {}};
    bool ended = false;

    void begin();  // ended once the read's onDone ran
    void drain();  // runs the work due on the loop
    void play(std::size_t count);
    void playAll();
    void later(double seconds);  // the clock moves on, then a drain
    // What a read does after its last buffer: all scheduled, the output at the player's speed
    // above 1, the read ended when nothing waits.
    void allScheduled();
};

// A buffer of 1,920 samples (80 ms), every sample `value`.
std::vector<float> pocketTestBuffer(float value);

struct DeviceChangeTrial {
    int played = 0;          // buffers the output played in all
    bool ended = false;      // the read ended
    double secondsAfter = 0; // from the change to the last clock reading
};
// One sentence of 12 `buffer`s played, a second of 6 waiting, then the output goes: with a
// notice (a device change) or silently, and, with `deadOutput`, plays nothing once restarted.
// Then every 0.25 s of the trial's clock: everything queued plays (unless dead), a watchdog
// tick, until the read ends or 40 s have passed.
DeviceChangeTrial pocketDeviceChangeTrial(bool notice, bool deadOutput, const std::vector<float>& buffer);

struct RouteChangeTrial {
    std::vector<int> heardAfter;  // the buffers heard after the change, by number
    std::vector<int> heard;       // every buffer heard, by number
    bool ended = false;
};
// Buffers 1 to 12, two sentences from 1 and 7: six play, 2 s pass, three more play (the second
// sentence is cut after 9), then a device change, with `watchdogFirst` after a silent stop
// found by the watchdog, one buffer played and 1 s more; then everything queued plays.
RouteChangeTrial pocketRouteChangeTrial(bool watchdogFirst);

}  // namespace quendra
