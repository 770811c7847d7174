#pragma once
// The wake listener's own microphone: an input on the chosen device whose buffers are cut into
// chunks of 4,096 samples (256 ms) for the listener's worker, with the ring of recent audio a
// wake-started dictation begins with. The chunk stream keeps only the newest 200 chunks, so a
// worker that falls behind loses the oldest. Buffers arrive on a serial queue of their own; the
// counters and the ring are guarded by one lock, never held across a send or a log line.
#include "Platform/Foundation/Channel.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Hotkey/WakeAudio.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace coreaudio {
class AudioHardware;
class AudioInputQueue;
}  // namespace coreaudio
namespace foundation {
class Clock;
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class ListenerInput {
public:
    static constexpr int kChunk = 4096;
    static constexpr size_t kQueuedChunks = 200;  // 51.2 s
    using Chunks = foundation::Channel<std::vector<float>>;

    ListenerInput(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher);
    ~ListenerInput();  // closes the input

    // Starts over (chunk numbers from 1, an empty ring) and opens the microphone, logging
    // "listen test: started on <name>" (with " FAILED (OSStatus n)" when it fails, and then the
    // input stays closed). Chunks go to `chunks` until close().
    void open(const MicInput& microphone, std::shared_ptr<Chunks> chunks);
    // At once: no buffer arrives after it returns.
    void close();
    bool isOpen() const { return queue_ != nullptr; }

    // One buffer from the microphone (or a test): appended to the ring, cut into chunks.
    void takeBuffer(std::span<const float> samples, foundation::Date now);

    // The dispatcher's clock, which stamps the buffers.
    foundation::Date now() const;
    long long produced() const;
    size_t pendingSamples() const;
    int ignoreThrough() const;
    // Speech that began before now is not taken for a wake (a dictation or reading just ended).
    void ignoreSoFar();
    WakeAudio::Ring recentAudio() const;
    // How far the end of the chunk being processed lies behind `now`, in seconds; nothing
    // before the first audio. `processed` is the number of chunks the worker has taken.
    std::optional<double> audioLag(long long processed, foundation::Date now) const;

private:
    void reset();

    coreaudio::AudioHardware& hardware_;
    foundation::Clock& clock_;
    std::shared_ptr<foundation::Executor> callbacks_;
    std::unique_ptr<coreaudio::AudioInputQueue> queue_;

    mutable std::mutex lock_;
    std::shared_ptr<Chunks> chunks_;
    std::vector<float> pending_;
    long long produced_ = 0;
    int ignoreThrough_ = 0;
    WakeAudio::Ring recent_;
};

}  // namespace quendra
