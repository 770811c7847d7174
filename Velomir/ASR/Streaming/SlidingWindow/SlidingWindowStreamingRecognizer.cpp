/*
 * Runs one stream through a sliding-window manager and reports its progress from a reader thread.
 * Audio goes straight to the manager; each processed window comes back as an update, which the
 * reader passes to the callbacks. Finishing or destroying the adapter ends the update stream and
 * joins the reader, which uses the adapter's members until then.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowStreamingRecognizer.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include <utility>

namespace velomir {

namespace {

std::string slidingWindowTranscriptSoFar(const SlidingWindowAsrManager& manager) {
    const auto confirmed = manager.confirmedTranscript();
    const auto volatileText = manager.volatileTranscript();
    if (confirmed.empty()) return volatileText;
    return volatileText.empty() ? confirmed : confirmed + " " + volatileText;
}

}  // namespace

SlidingWindowStreamingRecognizer::SlidingWindowStreamingRecognizer(SlidingWindowAsrManager& manager,
                                                                   AudioSource source, WindowCallback onWindow)
    : manager_(manager), source_(source), onWindow_(std::move(onWindow)) {}

SlidingWindowStreamingRecognizer::~SlidingWindowStreamingRecognizer() {
    // After finish() the reader is already joined, so the manager is not cancelled.
    if (reader_.joinable()) manager_.cancel();  // a stream never finished: its loop stops, its updates end
    stopReading();
}

void SlidingWindowStreamingRecognizer::start(PartialTranscriptCallback onPartial) {
    // The manager's input ends with its first stream: audio after it would be dropped unheard.
    if (started_) throw ASRError::processingFailed("a sliding-window manager hears one stream: make a new one for the next");
    // Taken before the manager starts, so that the first window already has a stream to send to.
    updates_ = manager_.transcriptionUpdates();
    manager_.start(source_);
    started_ = true;
    callbackFailure_ = nullptr;
    reader_ = std::thread([this, updates = updates_, onPartial = std::move(onPartial)] {
        while (const auto update = updates->next()) {
            if (callbackFailure_) continue;  // the stream is drained; finish reports the failure
            try {
                if (onWindow_) onWindow_(*update);
                if (onPartial) onPartial(slidingWindowTranscriptSoFar(manager_));
            } catch (...) {
                callbackFailure_ = std::current_exception();
            }
        }
    });
}

void SlidingWindowStreamingRecognizer::feed(const avfoundation::AVAudioPCMBuffer& buffer) { manager_.streamAudio(buffer); }

std::string SlidingWindowStreamingRecognizer::finish() {
    std::string text;
    try {
        text = manager_.finish();
    } catch (...) {
        stopReading();
        throw;
    }
    stopReading();  // every window's update has been sent by now
    // Read only after the join, when the reader can no longer write it; the exchange clears it, so
    // it is thrown once.
    if (callbackFailure_) std::rethrow_exception(std::exchange(callbackFailure_, nullptr));
    return text;
}

void SlidingWindowStreamingRecognizer::stopReading() {
    // Ending the stream lets the reader's next() come back empty; joining first could wait
    // forever. A second call finds nothing to end or join.
    if (updates_) updates_->finish();
    if (reader_.joinable()) reader_.join();
    updates_.reset();
}

}  // namespace velomir
