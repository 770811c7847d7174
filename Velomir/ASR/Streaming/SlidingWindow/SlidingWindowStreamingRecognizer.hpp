#pragma once
// The sliding-window recognizer behind the streaming recognizers' one face. start starts the
// manager on its audio source and takes its update stream: a thread of the adapter reads it and,
// per window, hands the window's update to `onWindow` (when given) and the manager's confirmed
// and volatile transcripts, joined, to the partial callback. feed is streamAudio; finish ends the
// input, waits for the last window and its update, and returns the manager's final text. The
// manager hears one stream (its input ends with it): a second start throws
// ASRError::processingFailed. What a callback throws is rethrown by finish, the later windows'
// callbacks skipped.
// The models (or a window recognizer) are loaded by the caller.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/StreamingRecognizer.hpp"
#include "Velomir/Audio/AudioSource.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace velomir {

class SlidingWindowStreamingRecognizer final : public StreamingRecognizer {
public:
    using WindowCallback = std::function<void(const SlidingWindowTranscriptionUpdate&)>;

    explicit SlidingWindowStreamingRecognizer(SlidingWindowAsrManager& manager,
                                              AudioSource source = AudioSource::microphone,
                                              WindowCallback onWindow = {});
    ~SlidingWindowStreamingRecognizer() override;
    SlidingWindowStreamingRecognizer(const SlidingWindowStreamingRecognizer&) = delete;
    SlidingWindowStreamingRecognizer& operator=(const SlidingWindowStreamingRecognizer&) = delete;

    void start(PartialTranscriptCallback onPartial) override;
    void feed(const avfoundation::AVAudioPCMBuffer& buffer) override;
    std::string finish() override;

private:
    void stopReading();

    SlidingWindowAsrManager& manager_;
    AudioSource source_;
    WindowCallback onWindow_;
    std::shared_ptr<SlidingWindowAsrManager::UpdateStream> updates_;
    std::thread reader_;
    bool started_ = false;
    std::exception_ptr callbackFailure_;  // the first a callback threw, written by the reader only
};

}  // namespace velomir
