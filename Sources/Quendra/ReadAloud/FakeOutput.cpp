/*
 * Stands in for a sound device with a plain queue: `schedule` appends while the output runs,
 * `play` takes from the front, and `stop` and `silentStop` empty it without running the
 * completions.
 */
#include "Sources/Quendra/ReadAloud/FakeOutput.hpp"

#include "Platform/Foundation/Executor.hpp"

#include <algorithm>

namespace quendra {

FakeOutput::FakeOutput(foundation::Executor& mainQueue) : mainQueue_(mainQueue) {}

void FakeOutput::start() {
    running = true;
    ++starts;
}

void FakeOutput::stop() {
    running = false;
    queue.clear();
}

void FakeOutput::schedule(std::vector<float> samples, std::function<void()> done) {
    if (!running || swallow) return;
    queue.push_back({samples.empty() ? 0.0f : samples.front(), std::move(done)});
}

void FakeOutput::prepare(double newRate) {
    prepared = newRate;
    setRate(newRate);
}

void FakeOutput::setRate(double newRate) {
    rate = newRate;
    rates.push_back(newRate);
}

void FakeOutput::play(size_t count) {
    const size_t taken = std::min(count, queue.size());
    // The batch leaves the queue before a completion runs, so a completion may schedule or stop
    // without disturbing the buffers being walked here.
    std::vector<Queued> playing(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(taken));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(taken));
    played += static_cast<int>(taken);
    for (const auto& buffer : playing) heard.push_back(buffer.tag);
    for (auto& buffer : playing)
        if (buffer.done) buffer.done();
}

void FakeOutput::deviceChange() {
    silentStop();
    // The posted notice holds a bare `this`, so the output must outlive what is pending on the
    // loop.
    mainQueue_.post([this] { notifyInterrupted(); });
}

void FakeOutput::notifyInterrupted() {
    if (interrupted) interrupted();
}

void FakeOutput::silentStop() {
    running = false;
    queue.clear();
}

}  // namespace quendra
