/*
 * Connects a producer thread to its readers through a channel and a cancellation token, both held
 * in Shared. The thread owns only Shared, while the handles own State, so dropping the last handle
 * can stop and join the thread. The channel is finished or failed when the producer ends, or
 * finished early when a waiting reader is cancelled.
 */
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Channel.hpp"

#include <mutex>
#include <thread>

namespace velomir::PocketTtsSynthesizer {

namespace {

// What the producer's thread shares with the readers.
struct Shared final : FrameSink {
    foundation::Channel<AudioFrame> frames;
    foundation::CancellationToken token;
    void yield(AudioFrame frame) override { frames.send(std::move(frame)); }
    bool isCancelled() const override { return token.isCancelled(); }
};

}  // namespace

struct FrameStream::State {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::function<void()> onStop;
    std::once_flag stopped;
    std::mutex joining;
    std::thread producer;

    // Several handles may stop the same stream; call_once keeps onStop to a single run. The token
    // is cancelled first, so onStop already sees a cancelled producer.
    void stop() {
        std::call_once(stopped, [&] {
            shared->token.cancel();
            if (onStop) onStop();
        });
    }
    // The lock lets several handles wait at once, since joining one thread twice is an error. The
    // producer's own thread is skipped because it can't join itself.
    void wait() {
        std::lock_guard lock(joining);
        if (producer.joinable() && producer.get_id() != std::this_thread::get_id()) producer.join();
    }
    ~State() {
        stop();
        wait();
        // Destroying a std::thread that is still joinable would terminate the process.
        if (producer.joinable()) producer.detach();  // only when the producer itself let go last
    }
};

FrameStream FrameStream::start(Producer produce, std::function<void()> onStop) {
    auto state = std::make_shared<State>();
    state->onStop = std::move(onStop);
    state->producer = std::thread([shared = state->shared, produce = std::move(produce)] {
        foundation::CancellationScope scope(shared->token);
        try {
            produce(*shared);
            shared->frames.finish();
        } catch (const foundation::CancellationError&) {
            // The same exception means two things: after stop() it is a normal end, but without a
            // cancelled token it is a failure the reader must see.
            if (shared->token.isCancelled())
                shared->frames.finish();
            else
                shared->frames.fail(std::current_exception());
        } catch (...) {
            shared->frames.fail(std::current_exception());
        }
    });
    return FrameStream(std::move(state));
}

std::optional<AudioFrame> FrameStream::next() {
    if (!state_) return std::nullopt;
    const auto reader = foundation::CancellationToken::current();
    const auto shared = state_->shared;
    // The wait below is on the channel, not on the reader's token, so cancellation finishes the
    // channel to wake it.
    const auto id = reader.onCancel([shared] { shared->frames.finish(); });
    std::optional<AudioFrame> frame;
    try {
        frame = shared->frames.next();
    } catch (...) {
        // The callback is removed on both ways out, so it does not stay on the reader's token
        // after this call.
        reader.removeOnCancel(id);
        throw;
    }
    reader.removeOnCancel(id);
    // Checked after the wait, so a frame that arrived together with the cancellation is dropped.
    if (reader.isCancelled()) {
        stop();
        return std::nullopt;
    }
    return frame;
}

void FrameStream::stop() {
    if (state_) state_->stop();
}

void FrameStream::stopAndWait() {
    if (!state_) return;
    state_->stop();
    state_->wait();
}

void FrameStream::wait() {
    if (state_) state_->wait();
}

FrameStream FrameStream::keeping(std::shared_ptr<const void> owner) const {
    FrameStream handle(state_);
    handle.owner_ = std::move(owner);
    return handle;
}

// The reference points into the shared state and is valid only while a handle keeps that state; a
// default handle gets a static token instead.
const foundation::CancellationToken& FrameStream::token() const {
    static const foundation::CancellationToken none;
    return state_ ? state_->shared->token : none;
}

}  // namespace velomir::PocketTtsSynthesizer
