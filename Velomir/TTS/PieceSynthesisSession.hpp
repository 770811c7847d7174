#pragma once
// The session of an engine that makes speech only for a whole text: the reader's own next()
// synthesizes the queued pieces one at a time as their frames are wanted (it waits for a piece
// while the input is open), cutting each piece's speech into frames of kSessionFrameSeconds.
// cancel() drops what waits; a piece being synthesized is finished first, its frames dropped.
#include "Velomir/TTS/SpeechSynthesizer.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace velomir {

class PieceSynthesisSession final : public SynthesisSession {
public:
    using SpeakPiece = std::function<SynthesizedSpeech(const std::string& piece)>;
    explicit PieceSynthesisSession(SpeakPiece speak) : speak_(std::move(speak)) {}

    void send(std::string text) override;
    void finishInput() override;
    std::optional<SynthesizedFrame> next() override;
    void cancel() override;

private:
    // The next non-blank piece, or nothing once the input ended or the session was cancelled.
    std::optional<std::string> nextPiece();

    const SpeakPiece speak_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> pieces_;
    bool finished_ = false;
    std::atomic<bool> cancelled_ = false;
    std::deque<SynthesizedFrame> frames_;  // the reader's own
    int spoken_ = 0;
};

}  // namespace velomir
