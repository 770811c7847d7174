#pragma once
// Where the natural-voice player's audio goes: 24 kHz mono float buffers played in order, each
// with a completion once it has played back, a speed set up while stopped and changed while
// playing, and a notice when the output stopped by itself (its device changed). `EngineOutput`
// plays through the desktop's audio output; `FakeOutput` records for tests. Main loop only.
#include <functional>
#include <vector>

namespace quendra {

class VoiceOutput {
public:
    virtual ~VoiceOutput() = default;
    virtual bool isRunning() const = 0;
    // Starts (or keeps) the output running and playing; throws when it cannot.
    virtual void start() = 0;
    // Stops; buffers not yet played are dropped (a completion may still arrive for them).
    virtual void stop() = 0;
    // `done` runs once the buffer has been played back; an empty buffer is ignored.
    virtual void schedule(std::vector<float> samples, std::function<void()> done) = 0;
    // Sets up the speed before the output starts.
    virtual void prepare(double rate) = 0;
    // Changes the speed while playing.
    virtual void setRate(double rate) = 0;

    // Set by the player; called when the output stopped by itself.
    std::function<void()> interrupted;
};

}  // namespace quendra
