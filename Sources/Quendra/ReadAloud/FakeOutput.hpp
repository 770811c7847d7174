#pragma once
// A natural-voice output that records instead of playing, for tests and self-tests: buffers are
// accepted while running (and not swallowed) and play only when told (`play`), each heard as
// its first sample (its tag); it counts starts, keeps every rate it received, and acts out a
// device change (stopped, queue dropped, the notice posted to the main loop). A silent stop is
// `isRunning = false` with the queue emptied; a dead output is `swallow = true`.
#include "Sources/Quendra/ReadAloud/VoiceOutput.hpp"

#include <functional>
#include <vector>

namespace foundation {
class Executor;
}

namespace quendra {

class FakeOutput final : public VoiceOutput {
public:
    struct Queued {
        float tag = 0;  // the buffer's first sample, 0 for an empty one
        std::function<void()> done;
    };

    // The device-change notice is posted to `mainQueue`.
    explicit FakeOutput(foundation::Executor& mainQueue);

    bool isRunning() const override { return running; }
    void start() override;
    void stop() override;
    void schedule(std::vector<float> samples, std::function<void()> done) override;
    void prepare(double rate) override;
    void setRate(double rate) override;

    // Completes the first min(n, queued) buffers in order: counted, their tags heard, then
    // their completions run one after the other.
    void play(size_t count);
    void playAll() { play(queue.size()); }
    // Stops, drops the queue and posts the notice (`notifyInterrupted`).
    void deviceChange();
    void notifyInterrupted();
    // Stops without a notice: not running, queue emptied.
    void silentStop();

    bool running = false;
    int starts = 0;
    int played = 0;
    bool swallow = false;
    std::vector<Queued> queue;
    std::vector<float> heard;
    double prepared = 1.0;
    double rate = 1.0;
    std::vector<double> rates;

private:
    foundation::Executor& mainQueue_;
};

}  // namespace quendra
