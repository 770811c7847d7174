#pragma once
// The dictation microphone recorder: one input at 16 kHz mono float in 50 ms buffers, keeping
// every sample since the start, the last buffer's level, the quality meter, the speaking clock
// and the times of the start, the first buffer and the first non-silent buffer. Opening runs on
// the serial queue "Quendra.recorder", buffers arrive on "Quendra.recorder.audio" (a stop takes
// the last ones on the caller's thread); one lock guards the recorded state. Calls come from the
// main loop.
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"
#include "Sources/Quendra/Speed/SpeakingClock.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class Executor;
}

namespace quendra {

class KeyValueStore;

class Recorder {
public:
    using Date = std::chrono::system_clock::time_point;
    static constexpr int sampleRate = 16000;
    static constexpr int framesPerBuffer = 800;

    // `defaults` holds the stored order of microphone kinds for an automatic choice.
    Recorder(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, const KeyValueStore& defaults);
    ~Recorder();  // closes the queue
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording the microphone of `choice` ("auto", "" for the system default, or a
    // device UID; one that is not connected records the system default). Returns at once and
    // never fails: a failed opening is kept as `startError`. Stop a recording before starting again.
    void start(const std::string& choice);
    // Ends the recording at this moment and returns every sample recorded before it: the
    // buffers still on their way and what the device or sound server holds are taken first
    // (waiting at most AudioInputQueue::finishSeconds), nothing recorded later. The samples stay
    // until the next start or clear.
    std::vector<float> stop();
    // Closes the queue at once, dropping what is on its way (a cancel, a failed start), and
    // returns the samples taken so far.
    std::vector<float> stopAtOnce();
    // Empties the samples and zeroes the speaking clock; recording goes on.
    void clear();
    // Puts audio heard before the microphone opened (the wake listener's) in front of the samples.
    void prepend(std::span<const float> earlier);

    struct Recent {
        std::vector<float> samples;  // the last seconds, or all when fewer
        bool trimmed = false;        // older samples were left out
        size_t leftOut = 0;
    };
    // A span that is not finite or too long for a sample count gives every sample; one of 0
    // seconds or less gives none.
    Recent samples(double seconds) const;

    std::optional<double> secondsToFirstAudio() const;
    // The estimated moment the first recorded sample was captured.
    std::optional<Date> firstSampleAt() const;

    // Opens the device of `choice` once and closes it again, logging how long it took; does
    // nothing while a recording queue is open.
    void warmUp(const std::string& choice);

    // The device and access part of the "no audio: " log line.
    std::string noAudioReport() const;
    // The text of the "  mic-levels: " line.
    static std::string levelReport(std::span<const float> samples, int samplesPerSecond);

    struct State {
        float level = 0;  // 0 to 1
        std::optional<std::string> deviceUID;
        Date startedAt;
        std::optional<Date> queueStartedAt, firstAudioAt, firstSoundAt;
        int64_t buffers = 0;
        int32_t startError = 0;
        size_t sampleCount = 0;
        MicQualityMeter::Reading reading;
        double speakingSeconds = 0;
    };
    // The recorded state, read under the lock.
    State state() const;

    struct Shared;  // the state shared with the queues

private:
    enum class Ending { keepingWhatWasRecorded, atOnce };
    void closeQueue(Ending ending);
    std::vector<float> end(Ending ending);  // closes the queue and returns the samples
    coreaudio::AudioHardware& hardware_;
    foundation::Dispatcher& dispatcher_;
    const KeyValueStore& defaults_;
    // The queues outlive the shared state: it is released first and owns no queue, and a
    // queue's destruction waits for the work that may still hold the state.
    std::shared_ptr<foundation::Executor> callbacks_, audio_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quendra
