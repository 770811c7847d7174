#pragma once
// Every recognizer of the streaming protocol (StreamingAsrManager: the end-of-utterance, English
// Nemotron and Parakeet Unified recognizers, any model of the streaming catalogue) behind the
// streaming recognizers' one face: start resets the engine's stream and sets its partial
// callback, feed appends the buffer and processes every complete chunk, finish is the engine's.
// The models are loaded by the caller; what only one engine has (end-of-utterance callbacks,
// token times) stays on the engine, which the caller keeps.
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ASR/StreamingRecognizer.hpp"

namespace velomir {

class StreamingAsrManagerRecognizer final : public StreamingRecognizer {
public:
    explicit StreamingAsrManagerRecognizer(StreamingAsrManager& manager) : manager_(manager) {}

    void start(PartialTranscriptCallback onPartial) override {
        manager_.reset();
        manager_.setPartialCallback(std::move(onPartial));
    }
    void feed(const avfoundation::AVAudioPCMBuffer& buffer) override {
        manager_.appendAudio(buffer);
        manager_.processBufferedAudio();
    }
    std::string finish() override { return manager_.finish(); }

private:
    StreamingAsrManager& manager_;
};

}  // namespace velomir
