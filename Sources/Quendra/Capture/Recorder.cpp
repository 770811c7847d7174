/*
 * Records one microphone into memory and keeps the level, speech and timing figures that go with
 * the samples. `start` resets the figures and picks the device on the caller's thread, then posts
 * the slow opening to one serial queue; the buffers arrive through a second one, in `received`.
 * All of this meets in a shared state that queued work reaches by weak pointer, so work left over
 * from a destroyed recorder does nothing. Stopping closes the input before it copies the samples.
 * Two locks part the input queue from the figures, and where both are held `queueLock` is taken
 * first.
 */
#include "Sources/Quendra/Capture/Recorder.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quendra {

// Lives apart from the recorder so that posted work and audio callbacks can test whether it still
// exists before touching it.
struct Recorder::Shared {
    foundation::Executor* callbacks = nullptr;  // owned by the recorder, which outlives this
    foundation::Clock* clock = nullptr;

    // Touched only by work on `audio` and by stop, under their own lock.
    std::mutex queueLock;
    // Set only once the input has opened and started, so a non-null queue means a recording is
    // running.
    std::unique_ptr<coreaudio::AudioInputQueue> queue;
    uint64_t generation = 0;  // a start or a stop makes pending openings stale

    mutable std::mutex lock;  // guards everything below
    std::vector<float> samples;
    float level = 0;
    MicQualityMeter meter;
    SpeakingClock clockOfSpeech;
    int64_t buffers = 0;
    int32_t startError = 0;
    Date startedAt;
    std::optional<Date> queueStartedAt, firstAudioAt, firstSoundAt;
    size_t firstBufferCount = 0;
    std::optional<std::string> deviceUID;

    void received(std::span<const float> buffer);
};

namespace {

coreaudio::InputFormat recordingFormat() { return {double(Recorder::sampleRate), 1, Recorder::framesPerBuffer}; }

}  // namespace

// The sums are worked out before the lock is taken, so readers wait only for the short update. An
// empty buffer is dropped first, as it would divide by zero and count as audio.
void Recorder::Shared::received(std::span<const float> buffer) {
    if (buffer.empty()) return;
    float sum = 0, peak = 0;
    for (float sample : buffer) {
        sum += sample * sample;
        peak = std::max(peak, std::fabs(sample));
    }
    const size_t n = buffer.size();
    const float rms = std::sqrt(sum / static_cast<float>(n));
    // The floor keeps the logarithm finite: pure silence gives -120 dB instead of minus infinity.
    const float dB = 20 * std::log10(std::max(rms, 0.000001f));
    // Maps -50 dB to 0 and -10 dB to 1. An rms of 0.1 is -20 dB, so the level is (-20 + 50) / 40 =
    // 0.75.
    const float newLevel = std::clamp((dB + 50) / 40, 0.0f, 1.0f);
    const float seconds = static_cast<float>(n) / Recorder::sampleRate;
    const Date now = clock->now();
    std::lock_guard guard(lock);
    if (!firstAudioAt) {
        firstAudioAt = now;
        firstBufferCount = n;
    }
    // A buffer of exact zeros counts as audio but not as sound, which tells a mic that delivers
    // only silence from one that delivers nothing.
    if (!firstSoundAt && peak != 0) firstSoundAt = now;
    ++buffers;
    samples.insert(samples.end(), buffer.begin(), buffer.end());
    level = newLevel;
    meter.update(dB, peak, seconds);
    // Must follow `meter.update`, so that the speech clock uses the verdict that includes this
    // buffer.
    clockOfSpeech.advance(meter.heardSpeech(), seconds);
}

Recorder::Recorder(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, const KeyValueStore& defaults)
    : hardware_(hardware), dispatcher_(dispatcher), defaults_(defaults),
      callbacks_(dispatcher.makeSerialQueue("Quendra.recorder.audio")), audio_(dispatcher.makeSerialQueue("Quendra.recorder")),
      shared_(std::make_shared<Shared>()) {
    shared_->callbacks = callbacks_.get();
    shared_->clock = &dispatcher.clock();
    shared_->startedAt = shared_->clock->now();
}

// Also makes a still pending opening stale. The last buffers are not waited for, as nobody can
// read them any more.
Recorder::~Recorder() { closeQueue(Ending::atOnce); }

// Returns before the input is open. Until then the state shows no queue start, and a failure turns
// up later as `startError` rather than from this call.
void Recorder::start(const std::string& choice) {
    {
        std::lock_guard guard(shared_->lock);
        shared_->samples.clear();
        shared_->level = 0;
        shared_->buffers = 0;
        shared_->startError = 0;
        shared_->meter = MicQualityMeter();
        shared_->clockOfSpeech = SpeakingClock();
        shared_->startedAt = shared_->clock->now();
        shared_->queueStartedAt.reset();
        shared_->firstAudioAt.reset();
        shared_->firstSoundAt.reset();
        shared_->firstBufferCount = 0;
    }
    std::string uid = MicRouter::deviceUID(choice, hardware_, defaults_);
    std::optional<std::string> device = uid.empty() ? std::nullopt : inputDeviceID(hardware_, uid);
    // Without a device the default input is opened, so its UID is the one to report.
    std::optional<std::string> recorded = device ? device : defaultInputUID(hardware_);
    uint64_t generation;
    {
        std::lock_guard guard(shared_->lock);
        shared_->deviceUID = recorded;
    }
    {
        std::lock_guard guard(shared_->queueLock);
        // Each start and stop takes a new number. If this start is 1 and a stop comes before the
        // posted work runs, the number is 2 by then and the work gives up instead of opening a mic
        // nobody wants.
        generation = ++shared_->generation;
    }
    std::weak_ptr<Shared> weak = shared_;
    coreaudio::AudioHardware* hardware = &hardware_;
    audio_->post([weak, hardware, device, generation] {
        auto shared = weak.lock();
        if (!shared) return;
        // Held through the whole opening, so a stop that comes meanwhile waits here and then finds
        // the queue to close.
        std::lock_guard queueGuard(shared->queueLock);
        if (shared->generation != generation) return;  // stopped or restarted meanwhile
        std::weak_ptr<Shared> owner = shared;
        auto opened = hardware->openInput(device, recordingFormat(), *shared->callbacks,
                                          [owner](std::span<const float> buffer) {
                                              if (auto alive = owner.lock()) alive->received(buffer);
                                          });
        int32_t status = opened.status;
        if (status == 0 && opened.queue) status = opened.queue->start();
        if (status != 0) {
            // An input that opened but would not start is stopped here and never reaches `queue`,
            // so later stops find nothing to close.
            if (opened.queue) opened.queue->stop();
            std::lock_guard guard(shared->lock);
            shared->startError = status;
            return;
        }
        shared->queue = std::move(opened.queue);
        std::lock_guard guard(shared->lock);
        shared->queueStartedAt = shared->clock->now();
    });
}

// Safe to call twice: the second call finds no queue and returns.
void Recorder::closeQueue(Ending ending) {
    std::unique_ptr<coreaudio::AudioInputQueue> queue;
    {
        std::lock_guard guard(shared_->queueLock);
        ++shared_->generation;
        // Moved out so that the closing below runs with no lock held. `finish` leads to
        // `received`, which takes `lock`, so a caller holding that one would deadlock.
        queue = std::move(shared_->queue);
    }
    if (!queue) return;
    // A finish hands the last buffers to `received` before it returns, so the samples read
    // after it hold them.
    if (ending == Ending::keepingWhatWasRecorded) queue->finish();
    else queue->stop();
}

std::vector<float> Recorder::stop() { return end(Ending::keepingWhatWasRecorded); }

std::vector<float> Recorder::stopAtOnce() { return end(Ending::atOnce); }

// Hands back a copy. The samples stay in place until `clear` or the next `start`, so calls such as
// `samples` still work after a stop.
std::vector<float> Recorder::end(Ending ending) {
    closeQueue(ending);
    std::lock_guard guard(shared_->lock);
    return shared_->samples;
}

// Empties the samples and the speech clock but leaves the buffer count, the times and the meter
// alone. A running recording goes on and fills up again.
void Recorder::clear() {
    std::lock_guard guard(shared_->lock);
    shared_->samples.clear();
    shared_->clockOfSpeech = SpeakingClock();
}

// Puts earlier audio in front of what is recorded. Neither the buffer count nor the first-audio
// times move, so they still describe this recording alone.
void Recorder::prepend(std::span<const float> earlier) {
    std::lock_guard guard(shared_->lock);
    shared_->samples.insert(shared_->samples.begin(), earlier.begin(), earlier.end());
}

// Gives the last `seconds` of audio, whether anything was left out, and how many samples that was.
// With 100,000 samples held and 40,000 wanted, it returns the last 40,000 and reports 60,000 left
// out.
Recorder::Recent Recorder::samples(double seconds) const {
    std::lock_guard guard(shared_->lock);
    const auto& all = shared_->samples;
    const double wanted = seconds * sampleRate;
    // Infinity, NaN or more than there is gives everything. The finite test must come before the
    // cast below, which is undefined for such values.
    if (!std::isfinite(wanted) || wanted >= static_cast<double>(all.size())) return {all, false, 0};
    const size_t keep = wanted > 0 ? static_cast<size_t>(wanted) : 0;
    const size_t leftOut = all.size() - keep;
    return {std::vector<float>(all.end() - static_cast<std::ptrdiff_t>(keep), all.end()), leftOut > 0, leftOut};
}

std::optional<double> Recorder::secondsToFirstAudio() const {
    std::lock_guard guard(shared_->lock);
    if (!shared_->firstAudioAt) return std::nullopt;
    return std::chrono::duration<double>(*shared_->firstAudioAt - shared_->startedAt).count();
}

// The first buffer arrives only after its samples were recorded, so its length is taken off the
// arrival time: a buffer of 0.1 s that came at 5.0 s began at 4.9 s.
std::optional<Recorder::Date> Recorder::firstSampleAt() const {
    std::lock_guard guard(shared_->lock);
    if (!shared_->firstAudioAt) return std::nullopt;
    auto back = std::chrono::duration<double>(double(shared_->firstBufferCount) / sampleRate);
    return *shared_->firstAudioAt - std::chrono::duration_cast<Date::duration>(back);
}

// Runs on the same serial queue as the openings, so a `start` posted after it waits for it. The
// generation is left alone, so a warm-up never cancels a start.
void Recorder::warmUp(const std::string& choice) {
    std::string uid = MicRouter::deviceUID(choice, hardware_, defaults_);
    std::optional<std::string> device = uid.empty() ? std::nullopt : inputDeviceID(hardware_, uid);
    std::weak_ptr<Shared> weak = shared_;
    coreaudio::AudioHardware* hardware = &hardware_;
    audio_->post([weak, hardware, device] {
        auto shared = weak.lock();
        if (!shared) return;
        std::lock_guard queueGuard(shared->queueLock);
        // With a recording running the device is already awake, and a second opening would gain
        // nothing.
        if (shared->queue) return;
        const double began = shared->clock->monotonicSeconds();
        // Opened and dropped unstarted: the device wakes up, nothing is recorded.
        auto opened = hardware->openInput(device, recordingFormat(), *shared->callbacks, [](std::span<const float>) {});
        // Dropped before the time is read, so the logged milliseconds include closing the input.
        opened.queue.reset();
        const double milliseconds = (shared->clock->monotonicSeconds() - began) * 1000;
        appLog("mic warm-up " + foundation::fixedDecimal(milliseconds, 0) + " ms" +
               (opened.status != 0 ? " (failed: " + std::to_string(opened.status) + ")" : std::string()));
    });
}

// Copies both figures under one lock so that they belong together, then asks the hardware with the
// lock released, so a slow answer can't hold up `received`.
std::string Recorder::noAudioReport() const {
    int64_t buffers;
    int32_t startError;
    {
        std::lock_guard guard(shared_->lock);
        buffers = shared_->buffers;
        startError = shared_->startError;
    }
    bool allowed = hardware_.microphoneAuthorization() == coreaudio::AuthorizationStatus::authorized;
    std::string report = "default input " + defaultInputName(hardware_) + ", mic access " +
                         (allowed ? "allowed" : "NOT allowed") + ", " + std::to_string(buffers) + " buffers";
    if (startError != 0) report += ", failed to open (OSStatus " + std::to_string(startError) + ")";
    return report;
}

// One lock covers all the fields, so the snapshot never mixes figures from before and after a
// buffer.
Recorder::State Recorder::state() const {
    std::lock_guard guard(shared_->lock);
    return {shared_->level,        shared_->deviceUID,    shared_->startedAt,       shared_->queueStartedAt,
            shared_->firstAudioAt, shared_->firstSoundAt, shared_->buffers,         shared_->startError,
            shared_->samples.size(), shared_->meter.reading(), shared_->clockOfSpeech.seconds};
}

}  // namespace quendra
