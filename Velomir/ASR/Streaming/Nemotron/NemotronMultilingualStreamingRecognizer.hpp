#pragma once
// The multilingual Nemotron recognizer behind the streaming recognizers' one face: start resets
// the engine's stream (the chosen language and forced prefix stay) and sets its partial
// callback, feed is processBuffer, finish the engine's (the text without terminal punctuation).
// The models are loaded by the caller.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/ASR/StreamingRecognizer.hpp"

namespace velomir {

class NemotronMultilingualStreamingRecognizer final : public StreamingRecognizer {
public:
    explicit NemotronMultilingualStreamingRecognizer(StreamingNemotronMultilingualAsrManager& manager)
        : manager_(manager) {}

    void start(PartialTranscriptCallback onPartial) override {
        manager_.reset();
        manager_.setPartialCallback(std::move(onPartial));
    }
    void feed(const avfoundation::AVAudioPCMBuffer& buffer) override { manager_.processBuffer(buffer); }
    std::string finish() override { return manager_.finish(); }

private:
    StreamingNemotronMultilingualAsrManager& manager_;
};

}  // namespace velomir
