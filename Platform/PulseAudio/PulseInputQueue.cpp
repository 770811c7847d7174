/*
 * Records one source and hands it on in blocks of a fixed number of samples. open connects a
 * paused stream, start creates the delivery and lets the stream run, and received then reads on
 * the loop's thread and passes the bytes to take, which counts them and cuts them into blocks.
 * stop drops what is still on its way, while finish first collects what was recorded up to the
 * moment of the call. The connection's lock guards this state, and an empty delivery_ means that
 * nothing is being recorded.
 */
#include "Platform/PulseAudio/PulseInputQueue.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/PulseAudio/PulseSession.hpp"
#include "Platform/PulseAudio/PulseStreams.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace pulsedesktop {
namespace {

bool streamGood(pa_stream* stream) { return PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); }

}  // namespace

// At least one frame and one channel are assumed for the block size, so a block is never empty.
// 1600 frames in 1 channel make blocks of 1600 samples.
PulseInputQueue::PulseInputQueue(std::shared_ptr<PulseSession> session, coreaudio::InputFormat format,
                                 foundation::Executor& callbackQueue,
                                 std::function<void(std::span<const float>)> onBuffer)
    : session_(std::move(session)), format_(format), callbackQueue_(callbackQueue),
      onBuffer_(std::make_shared<coreaudio::InputDelivery::Callback>(std::move(onBuffer))),
      blocks_(static_cast<size_t>(std::max(1, format.framesPerBuffer) * std::max(1, format.channels))) {}

PulseInputQueue::~PulseInputQueue() {
    stop();
    PulseConnection::Lock lock(session_->connection());
    // stop() returns early when nothing was started, so a stream that was only opened is closed
    // here.
    closeStream();
}

void PulseInputQueue::closeStream() { pulsedesktop::closeStream(stream_); }

int32_t PulseInputQueue::open(const std::optional<std::string>& source) {
    PulseConnection& connection = session_->connection();
    PulseConnection::Lock lock(connection);
    if (!connection.isReady()) {
        session_->captureRefused();
        return PA_ERR_CONNECTIONREFUSED;
    }
    stream_ = newStream(connection, "Microphone", format_.sampleRate, format_.channels);
    if (!stream_) return PA_ERR_INVALID;
    const pa_sample_spec& sampleFormat = *pa_stream_get_sample_spec(stream_);
    pa_stream_set_state_callback(
        stream_,
        [](pa_stream* stream, void* userdata) {
            auto* self = static_cast<PulseInputQueue*>(userdata);
            if (!streamGood(stream)) self->ended_ = true;
            self->session_->connection().wake();
        },
        this);
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, size_t, void* userdata) { static_cast<PulseInputQueue*>(userdata)->received(); }, this);
    // The server sends one fragment per buffer, so buffers come as they are recorded.
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    // For 1600 frames of mono float this is 4 * 1600 = 6400 bytes.
    attributes.fragsize = static_cast<uint32_t>(pa_frame_size(&sampleFormat) * static_cast<size_t>(format_.framesPerBuffer));
    // These three matter to playback alone; the largest value leaves them to the server.
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    // A chosen microphone is never swapped for another behind the recorder's back: when it goes,
    // the stream ends. The default input follows the server's default.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                (source ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_record(stream_, source ? source->c_str() : nullptr, &attributes, flags) < 0) {
        // Read before the stream is closed, because later calls may change the context's last
        // error.
        int error = pa_context_errno(connection.context());
        closeStream();
        session_->captureRefused();
        return error;
    }
    pa_stream* stream = stream_;
    connection.waitUntil([stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, answerSeconds);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        int error = pa_context_errno(connection.context());
        // No error on the context means the wait ran out. Returning PA_OK, which is 0, would read
        // as success.
        if (error == PA_OK) error = PA_ERR_TIMEOUT;
        closeStream();
        // A source that is not there is no refusal of access.
        if (error != PA_ERR_NOENTITY) session_->captureRefused();
        return error == PA_ERR_NOENTITY ? coreaudio::deviceNotFoundStatus : error;
    }
    return 0;
}

int32_t PulseInputQueue::start() {
    PulseConnection& connection = session_->connection();
    PulseConnection::Lock lock(connection);
    // A second start while recording changes nothing and succeeds.
    if (delivery_) return 0;
    if (!stream_ || !streamGood(stream_)) return PA_ERR_BADSTATE;
    // Made before the stream runs, since take throws away bytes that arrive without a delivery.
    delivery_ = coreaudio::InputDelivery::make(callbackQueue_, onBuffer_);
    if (!connection.finish(pa_stream_cork(stream_, 0, nullptr, nullptr), answerSeconds)) {
        delivery_->drop();
        delivery_.reset();
        int error = pa_context_errno(connection.context());
        return error == PA_OK ? PA_ERR_TIMEOUT : error;
    }
    return 0;
}

void PulseInputQueue::stop() {
    std::shared_ptr<coreaudio::InputDelivery> delivery;
    {
        PulseConnection::Lock lock(session_->connection());
        if (!delivery_) return;
        // Buffers already posted are dropped; none is read after the lock is released.
        delivery = std::move(delivery_);
        closeStream();
    }
    delivery->drop();
}

// The stream's position as a count of bytes, to compare with readBytes_: 0.5 s at 16000 Hz in mono
// float is 32000. Empty when the server does not answer in time.
std::optional<uint64_t> PulseInputQueue::recordingNow(double seconds) {
    if (!session_->connection().finish(pa_stream_update_timing_info(stream_, nullptr, nullptr), seconds)) return std::nullopt;
    pa_usec_t time = 0;
    // Checked again because the wait lets go of the lock, and stop() may have closed the stream
    // meanwhile.
    if (!stream_ || pa_stream_get_time(stream_, &time) < 0) return std::nullopt;
    return pa_usec_to_bytes(time, pa_stream_get_sample_spec(stream_));
}

void PulseInputQueue::finish() {
    using Clock = std::chrono::steady_clock;
    // Both waits below share this one deadline, so the second gets only the time the first has
    // left. A steady clock is not moved by changes of the system time.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(finishSeconds));
    auto secondsLeft = [&] { return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()); };
    std::shared_ptr<coreaudio::InputDelivery> delivery;
    {
        PulseConnection& connection = session_->connection();
        PulseConnection::Lock lock(connection);
        if (!delivery_) return;
        if (stream_ && streamGood(stream_)) {
            // What the source records from now on is after the finish; what it recorded before
            // is on its way and read as it comes, up to the deadline. What comes while the
            // server is asked waits until its end is known.
            finishing_ = true;
            heldFrom_ = readBytes_;
            held_.clear();
            const auto end = recordingNow(secondsLeft());
            // Never before what was already read, so the end cannot fall behind bytes that have
            // been delivered.
            endByte_ = end ? std::max(*end, heldFrom_) : heldFrom_;  // no answer: nothing more
            std::string held = std::move(held_);
            // Goes back to where holding began, because take counts the held bytes again. With
            // heldFrom_ 6400, 3200 bytes held and the end at 8000, take keeps 1600 of them and
            // readBytes_ becomes 9600, so the wait below returns at once.
            readBytes_ = heldFrom_;
            take(held.data(), held.size());
            connection.waitUntil([this] { return !stream_ || !streamGood(stream_) || readBytes_ >= *endByte_; },
                                 secondsLeft());
        }
        finishing_ = false;
        held_.clear();
        endByte_.reset();
        if (!delivery_) return;  // stopped meanwhile (the waits let go of the lock)
        // Hands out the rest that did not fill a block, so the end of the recording is not lost.
        blocks_.flush([this](std::span<const float> block) { delivery_->post({block.begin(), block.end()}); });
        delivery = std::move(delivery_);
        closeStream();
    }
    delivery->finish();
}

void PulseInputQueue::take(const void* data, size_t length) {
    size_t kept = length;
    // The inner minimum keeps the unsigned subtraction from wrapping once reading has passed the
    // end: with the end at 8000 and 9600 read, nothing is kept.
    if (endByte_) kept = static_cast<size_t>(std::min<uint64_t>(length, *endByte_ - std::min(*endByte_, readBytes_)));
    // Counts the bytes that were cut off too, or finish() would not see that the end was reached.
    readBytes_ += length;
    if (!delivery_ || kept == 0) return;
    blocks_.add(data, kept, [this](std::span<const float> block) {
        session_->captureDelivered();
        delivery_->post({block.begin(), block.end()});
    });
}

void PulseInputQueue::received() {
    const void* data = nullptr;
    size_t length = 0;
    while (stream_ && pa_stream_readable_size(stream_) > 0) {
        if (pa_stream_peek(stream_, &data, &length) < 0) return;
        if (length == 0) return;  // nothing after all
        if (finishing_ && !endByte_) {
            if (data) held_.append(static_cast<const char*>(data), length);
            else held_.append(length, '\0');
            readBytes_ += length;
        } else {
            take(data, length);
        }
        // Moves on to the next fragment; without it peek would return the same one again.
        pa_stream_drop(stream_);
    }
    session_->connection().wake();  // a test capture may wait for the first buffer
}

}  // namespace pulsedesktop
