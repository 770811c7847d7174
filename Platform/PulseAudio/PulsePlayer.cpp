/*
 * Queued buffers wait in `queue_` until `fill` pushes them through the stretcher into the stream;
 * each one's completion then moves to `endings_` with the output frame where it ends. The ticks
 * compare that frame with the stream's played time and post the completions that are due. `play`
 * and `schedule` both open the stream when needed and fill it directly; after that the server's
 * write callback drives `fill`. The connection's lock guards all this state, which the main loop
 * and the connection's thread share.
 */
#include "Platform/PulseAudio/PulsePlayer.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/PulseAudio/PulseStreams.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pulsedesktop {
namespace {

// 20 ms, so a completion is noticed up to about 960 frames late at 48 kHz.
constexpr pa_usec_t tickMicroseconds = 20000;

}  // namespace

PulsePlayer::PulsePlayer(foundation::MainLoop& mainLoop, std::shared_ptr<PulseConnection> connection)
    : mainLoop_(mainLoop), connection_(std::move(connection)) {}

PulsePlayer::~PulsePlayer() { stop(); }

// Leaves `queue_` and `endings_` alone: callers decide what becomes of the completions.
// `framesWritten_` goes back to zero because the played time it is compared with starts anew with
// the next stream.
void PulsePlayer::closePlayerStream() {
    if (tick_) pa_threaded_mainloop_get_api(connection_->loop())->time_free(tick_);
    tick_ = nullptr;
    closeStream(stream_);
    streamLost_ = false;
    stretcher_.reset();
    framesWritten_ = 0;
    flushed_ = true;
}

// Posts instead of calling, because callers hold the connection's lock and may be on its thread; a
// completion can then call the player again. An empty completion is skipped.
void PulsePlayer::finish(std::function<void()> completion) {
    if (completion) mainLoop_.post(std::move(completion));
}

// True when a stream is there to fill, whether just made or already open. False leaves the queue
// as it is, so a later `schedule` or `play` tries again. The first queued buffer sets the format,
// which is why an empty queue cannot open anything.
bool PulsePlayer::openStream() {
    if (streamLost_) closePlayerStream();
    if (stream_) return true;
    if (queue_.empty() || !connection_->isReady()) return false;
    const auto& first = queue_.front().buffer;
    stream_ = newStream(*connection_, "Reading aloud", first.sampleRate, first.channels);
    if (!stream_) return false;
    sampleRate_ = first.sampleRate;
    channels_ = first.channels;
    stretcher_ = std::make_unique<avfoundation::TimeStretcher>(sampleRate_, channels_);
    // Rate and pitch may have been set while no stretcher existed, so each new one gets the stored
    // values.
    stretcher_->setRate(rate_);
    stretcher_->setPitch(cents_);
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, size_t bytes, void* userdata) { static_cast<PulsePlayer*>(userdata)->fill(bytes); }, this);
    // The server ran out of data: with nothing left to give, every buffer has been played.
    pa_stream_set_underflow_callback(
        stream_,
        [](pa_stream*, void* userdata) {
            auto* self = static_cast<PulsePlayer*>(userdata);
            // An underflow also occurs when data is merely late; only an empty queue and an
            // emptied stretcher mean the end.
            if (!self->queue_.empty() || !self->flushed_ || self->stretcher_->available() > 0) return;
            while (!self->endings_.empty()) {
                self->finish(std::move(self->endings_.front().completion));
                self->endings_.pop_front();
            }
        },
        this);
    pa_stream_set_moved_callback(
        stream_, [](pa_stream*, void* userdata) { static_cast<PulsePlayer*>(userdata)->stoppedByItself(); }, this);
    pa_stream_set_state_callback(
        stream_,
        [](pa_stream* stream, void* userdata) {
            if (const auto state = pa_stream_get_state(stream); state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                static_cast<PulsePlayer*>(userdata)->stoppedByItself();
        },
        this);
    pa_buffer_attr attributes;
    // The all-ones value leaves these sizes to the server; only the target length is chosen here.
    attributes.maxlength = attributes.prebuf = attributes.minreq = attributes.fragsize = static_cast<uint32_t>(-1);
    // At 48000 Hz in stereo, 0.1 s is 4800 frames of 8 bytes: 38400 bytes.
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(pa_usec_t(latencySeconds * 1e6), pa_stream_get_sample_spec(stream_)));
    // The timing flags keep the stream's clock updated and interpolated, so `finishPlayed` can
    // read it on each tick without asking the server.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
    // The stream plays at full volume because `fill` scales the samples itself. No tick exists
    // yet, so a failure here has only the stream to close.
    if (!connectPlayback(stream_, 1.0f, &attributes, flags)) {
        closeStream(stream_);
        return false;
    }
    startTicks();
    return true;
}

// Every tick looks for buffers the server has played since the last one.
void PulsePlayer::startTicks() {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_->loop());
    struct timeval due;
    pa_timeval_add(pa_gettimeofday(&due), tickMicroseconds);
    tick_ = api->time_new(
        api, &due,
        [](pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata) {
            auto* self = static_cast<PulsePlayer*>(userdata);
            self->finishPlayed();
            struct timeval next;
            // A time event fires once, so it is armed again here. Counting from now rather than
            // from the missed due time keeps a late tick from causing a burst of them.
            pa_timeval_add(pa_gettimeofday(&next), tickMicroseconds);
            api->time_restart(event, &next);
        },
        this);
}

// Writes at most `bytes`, in whole frames, and less when the queue runs dry. Each round first
// takes finished output, then feeds input, and flushes last, so the stretcher is given no more
// input than the request needs.
void PulsePlayer::fill(size_t bytes) {
    if (!stream_ || !playing_) return;
    // 1030 bytes in stereo are 257 floats, cut to 256 so that no frame is split.
    const size_t wanted = bytes / sizeof(float) / size_t(channels_) * size_t(channels_);
    std::vector<float> out(wanted);
    size_t produced = 0;
    while (produced < wanted) {
        if (size_t taken = stretcher_->take(std::span(out).subspan(produced)); taken > 0) {
            produced += taken;
            continue;
        }
        if (!queue_.empty()) {
            Queued& front = queue_.front();
            // At most 480 frames, 960 samples in stereo; the last step of a buffer takes what is
            // left.
            const size_t step = std::min(feedFrames * size_t(channels_), front.buffer.samples.size() - front.fed);
            stretcher_->put(std::span<const float>(front.buffer.samples).subspan(front.fed, step));
            front.fed += step;
            flushed_ = false;
            if (front.fed >= front.buffer.samples.size()) {
                // The end counts frames written earlier, those produced in this call and those
                // still inside the stretcher: 4800 written, 960 stereo samples produced and 240
                // pending give 4800 + 480 + 240 = 5520.
                const double end = framesWritten_ + double(produced) / channels_ + stretcher_->pendingOutputFrames();
                endings_.push_back({end, std::move(front.completion)});
                queue_.pop_front();
            }
            continue;
        }
        // Already flushed and still nothing to take: the tail is out too. Without this the loop
        // would not end on an empty queue.
        if (flushed_) break;
        stretcher_->flush();  // the queue ran dry: let the stretcher's tail out
        flushed_ = true;
    }
    // Applied after the stretcher, so a new volume is heard from the next write on.
    if (volume_ != 1)
        for (size_t index = 0; index < produced; ++index) out[index] *= volume_;
    if (produced > 0) {
        // With no free callback the library copies the samples, so the local vector may go.
        pa_stream_write(stream_, out.data(), produced * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        framesWritten_ += double(produced) / channels_;
    }
    if (queue_.empty() && flushed_ && stretcher_->available() == 0 && !endings_.empty()) {
        // All is written: no buffer ends after the last frame (the stretcher's estimate of what
        // was inside it may run over), and, below the start threshold, the server plays it now.
        for (auto& ending : endings_) ending.outputFrame = std::min(ending.outputFrame, framesWritten_);
        if (pa_operation* operation = pa_stream_trigger(stream_, nullptr, nullptr)) pa_operation_unref(operation);
    }
}

void PulsePlayer::finishPlayed() {
    if (!stream_ || endings_.empty()) return;
    pa_usec_t played = 0;
    // Fails while the stream has no timing yet; the next tick asks again.
    if (pa_stream_get_time(stream_, &played) < 0) return;
    const double playedFrames = double(played) * sampleRate_ / 1e6;
    // 100000 µs played at 48000 Hz are 4800 frames. The half frame absorbs rounding: an ending at
    // 4800.4 counts as played.
    while (!endings_.empty() && endings_.front().outputFrame <= playedFrames + 0.5) {
        finish(std::move(endings_.front().completion));
        endings_.pop_front();
    }
}

// A buffer given while paused or before `play` just waits in the queue. A dropped one still gets
// its completion, so a caller counting completions is not left waiting.
void PulsePlayer::schedule(avfoundation::AudioBuffer buffer, std::function<void()> completion) {
    PulseConnection::Lock lock(*connection_);
    if (buffer.samples.empty()) return finish(std::move(completion));
    if (stream_ && (buffer.sampleRate != sampleRate_ || buffer.channels != channels_)) return finish(std::move(completion));
    queue_.push_back({std::move(buffer), 0, std::move(completion)});
    if (!playing_ || !openStream()) return;
    // (size_t)-1 while the stream is still being set up: its write callback asks once it is ready.
    if (size_t writable = pa_stream_writable_size(stream_); writable > 0 && writable != size_t(-1)) fill(writable);
}

void PulsePlayer::setRate(float rate) {
    PulseConnection::Lock lock(*connection_);
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0) || !std::isfinite(rate)) return;
    rate_ = rate;
    if (stretcher_) stretcher_->setRate(rate);
}

void PulsePlayer::setPitch(float cents) {
    PulseConnection::Lock lock(*connection_);
    if (!std::isfinite(cents)) return;
    cents_ = cents;
    if (stretcher_) stretcher_->setPitch(cents);
}

void PulsePlayer::setVolume(float volume) {
    PulseConnection::Lock lock(*connection_);
    if (std::isfinite(volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void PulsePlayer::start() {
    {
        PulseConnection::Lock lock(*connection_);
        if (!connection_->isReady()) throw avfoundation::OutputError("no sound server answers");
    }
    // Outside the block above, since `play` takes the lock itself.
    play();
}

bool PulsePlayer::isRunning() const {
    PulseConnection::Lock lock(*connection_);
    return playing_;
}

void PulsePlayer::setInterrupted(std::function<void()> interrupted) {
    PulseConnection::Lock lock(*connection_);
    interrupted_ = std::move(interrupted);
}

// On the connection's thread, in a callback of the stream: the stream is closed later, on the
// main loop, since a stream may not be taken apart inside its own callback.
void PulsePlayer::stoppedByItself() {
    // Clearing `playing_` below makes a second event, such as a failure after a move, do nothing.
    if (!interrupted_ || !playing_) return;
    playing_ = false;
    streamLost_ = true;
    queue_.clear();
    endings_.clear();
    // The handler is copied, so replacing it later does not affect this call. The weak pointer
    // tells whether the player still exists when the main loop gets here.
    mainLoop_.post([this, alive = std::weak_ptr<int>(alive_), interrupted = interrupted_] {
        if (!alive.lock()) return;
        {
            PulseConnection::Lock lock(*connection_);
            // `openStream` may have closed the lost stream and opened a new one meanwhile; the
            // flag is then false and the new stream stays.
            if (streamLost_) closePlayerStream();
        }
        // Called without the lock, so the handler may use the player.
        interrupted();
    });
}

void PulsePlayer::play() {
    PulseConnection::Lock lock(*connection_);
    playing_ = true;
    if (!openStream()) return;
    if (pa_stream_is_corked(stream_) == 1)
        if (pa_operation* operation = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(operation);
    // Requests that came while paused were left unanswered by `fill`, so the free space is asked
    // for here instead of waiting for another callback.
    if (size_t writable = pa_stream_writable_size(stream_); writable > 0 && writable != size_t(-1)) fill(writable);
}

// The stream, the queue and the endings stay, so `play` goes on where this left off.
void PulsePlayer::pause() {
    PulseConnection::Lock lock(*connection_);
    playing_ = false;
    if (stream_)
        if (pa_operation* operation = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(operation);
}

void PulsePlayer::stop() {
    PulseConnection::Lock lock(*connection_);
    playing_ = false;
    // Both queues are finished in playing order: what is still in `endings_` was fed before
    // anything in `queue_`, yet the completions of `queue_` are posted first.
    for (auto& queued : queue_) finish(std::move(queued.completion));
    for (auto& ending : endings_) finish(std::move(ending.completion));
    queue_.clear();
    endings_.clear();
    // What the server still holds goes with the stream; the next play opens a new one.
    closePlayerStream();
}

// False once all completions are handed over, even though `isRunning` stays true until a pause, a
// stop or a lost stream.
bool PulsePlayer::isPlaying() const {
    PulseConnection::Lock lock(*connection_);
    return playing_ && (!queue_.empty() || !endings_.empty());
}

}  // namespace pulsedesktop
