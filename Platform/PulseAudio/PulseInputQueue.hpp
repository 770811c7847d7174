#pragma once
// One capture stream of the sound server: opening connects a record stream in the queue's
// format, held back (corked) until `start`, so opening wakes the device and starting costs
// only the release. Samples arrive on the server's loop thread, are cut into the format's
// buffers and posted to the callback queue. When the chosen device goes away (the server
// would move the stream to another; it is kept from that) or the server ends the stream, the
// capture simply ends: no buffer comes any more and nothing waits for one. A capture of the
// default input follows the server's default. A finish asks the server for the stream's time
// (what the source has recorded by now, in the stream's bytes: what the server holds and the
// source's own buffer), reads up to there and no further, then closes the stream.
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/InputDelivery.hpp"
#include "Platform/PulseAudio/PulseConnection.hpp"
#include "Platform/PulseAudio/SampleBlocks.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace pulsedesktop {

class PulseSession;

class PulseInputQueue final : public coreaudio::AudioInputQueue {
public:
    // Seconds the server has to accept a stream or a start.
    static constexpr double answerSeconds = 5;

    PulseInputQueue(std::shared_ptr<PulseSession> session, coreaudio::InputFormat format,
                    foundation::Executor& callbackQueue, std::function<void(std::span<const float>)> onBuffer);
    ~PulseInputQueue() override;

    // Connects the stream to `source` (none: the server's default input); 0 or a status code.
    int32_t open(const std::optional<std::string>& source);
    int32_t start() override;
    void stop() override;
    void finish() override;
    // Whether the stream ended by itself (the device vanished, the server went away).
    bool hasEnded() const { return ended_.load(); }

private:
    void received();     // on the loop's thread
    // Under the lock: the stream's next `length` bytes (null: silence), cut at the end if known.
    void take(const void* data, size_t length);
    void closeStream();  // under the loop's lock
    // Under the lock: the stream's byte where the source is recording now, asked of the server
    // within `seconds`; none when it does not answer in time.
    std::optional<uint64_t> recordingNow(double seconds);

    std::shared_ptr<PulseSession> session_;
    coreaudio::InputFormat format_;
    foundation::Executor& callbackQueue_;
    std::shared_ptr<coreaudio::InputDelivery::Callback> onBuffer_;
    std::shared_ptr<coreaudio::InputDelivery> delivery_;  // while started; under the loop's lock
    pa_stream* stream_ = nullptr;
    SampleBlocks blocks_;
    uint64_t readBytes_ = 0;  // of the stream so far, holes too
    // While finishing: what is read before the end is known waits here (holes as zeros), from
    // the stream's byte `heldFrom_`; the bytes from `endByte_` on are dropped.
    bool finishing_ = false;
    std::string held_;
    uint64_t heldFrom_ = 0;
    std::optional<uint64_t> endByte_;
    std::atomic<bool> ended_{false};
};

}  // namespace pulsedesktop
