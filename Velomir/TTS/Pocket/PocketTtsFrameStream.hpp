#pragma once
// The frames of a synthesis as they are made: the producer runs on a thread of its own under a
// cancellation token and hands frames to an unbounded channel; the reader takes them in order.
// A reader that stops (stop(), its thread's cancellation while it waits, or the last handle
// going) cancels the producer; the stream then ends without error. Handles share one stream.
#include "Velomir/TTS/Pocket/PocketTtsAudioFrame.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class CancellationToken;
}

namespace velomir::PocketTtsSynthesizer {

// What the producer writes to.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void yield(AudioFrame frame) = 0;
    virtual bool isCancelled() const = 0;
};

class FrameStream {
public:
    using Producer = std::function<void(FrameSink&)>;

    // Starts `produce` on its thread. It ends the stream normally by returning (also when it
    // noticed the cancellation) and with an error by throwing; a cancellation error thrown after
    // the token was cancelled is no failure. `onStop` runs once when the reader stops.
    static FrameStream start(Producer produce, std::function<void()> onStop = {});

    FrameStream() = default;
    // The next frame; nothing once the stream ended (or the reader's own cancellation stopped
    // it). Rethrows the producer's failure after the frames it yielded. Blocks.
    std::optional<AudioFrame> next();
    // Stops reading: cancels the producer without waiting for it.
    void stop();
    // Cancels the producer and waits until it has ended.
    void stopAndWait();
    // Waits until the producer has ended (it was told to stop, or ran out of work).
    void wait();
    const foundation::CancellationToken& token() const;
    // A handle to the same stream that also keeps `owner` (what the producer works on) alive.
    FrameStream keeping(std::shared_ptr<const void> owner) const;

private:
    struct State;
    explicit FrameStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
    std::shared_ptr<const void> owner_;
};

}  // namespace velomir::PocketTtsSynthesizer
