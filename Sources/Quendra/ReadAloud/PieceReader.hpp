#pragma once
// Gets a read's pieces said by the natural voice, however it misbehaves, on a fixed ladder: a
// piece that fails is said again in smaller pieces (at most twice), then once more after the
// voice was started afresh (once a read), then skipped; a voice that cannot start is started
// afresh once, and if it still cannot, the rest is skipped. It never turns to another voice.
// The caller's `say` and `restart` do the work and answer later (or at once); the reader keeps
// no state between reads.
#include <functional>
#include <string>
#include <vector>

namespace quendra::PocketRead {

struct Piece {
    std::string text;
    int retries = 0;      // how often the text it came from was cut smaller after a failure
    bool afresh = false;  // tried again right after the voice was started afresh for it
    bool operator==(const Piece&) const = default;
};

// What one call of `say` reports.
struct Outcome {
    enum class Kind { failed, notStarted, finished, stopped };
    Kind kind = Kind::finished;
    int index = 0;       // failed: the piece of the queue that failed; those before it were said
    std::string reason;  // failed, notStarted: the error's description
    static Outcome failed(int index, std::string reason) { return {Kind::failed, index, std::move(reason)}; }
    static Outcome notStarted(std::string reason) { return {Kind::notStarted, 0, std::move(reason)}; }
    static Outcome finished() { return {Kind::finished, 0, {}}; }
    static Outcome stopped() { return {Kind::stopped, 0, {}}; }
};

struct ReadResult {
    bool stopped = false;               // `say` reported stopped
    std::vector<std::string> skipped;   // texts, in the order they were skipped
    int restarts = 0;                   // how often the voice was started afresh
};

struct ReadSteps {
    // Says the queue; answers once.
    std::function<void(const std::vector<Piece>& queue, std::function<void(Outcome)> answer)> say;
    // Drops the loaded voice so the next `say` loads it afresh; calls `done` once.
    std::function<void(std::function<void()> done)> restart;
    std::function<void(const std::string& text)> skipped;  // at once, per skipped piece
    std::function<void(const std::string& message)> log;
};

// Reads `pieces`; `done` gets the result once. An empty list is done at once, calling nothing.
void read(const std::vector<std::string>& pieces, ReadSteps steps, std::function<void(ReadResult)> done);

}  // namespace quendra::PocketRead
