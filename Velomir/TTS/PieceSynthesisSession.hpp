#pragma once
// The session of an engine that makes speech only for a whole text: the reader's own next()
// synthesizes the queued pieces one at a time as their frames are wanted (it waits for a piece
// while the input is open), cutting each piece's speech into frames of kSessionFrameSeconds.
// So that the first frames come soon, a long first piece is said in two parts: its first clause
// (up to the first ", ", "; " or ": " past kFirstClauseMinimum bytes that leaves as many after
// it), then the rest, both tagged with that piece. cancel() drops what waits; a part being
// synthesized is finished first, its frames dropped.
#include "Velomir/TTS/SpeechSynthesizer.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velomir {

class PieceSynthesisSession final : public SynthesisSession {
public:
    // A first piece shorter than this is said whole.
    static constexpr std::size_t kLongFirstPiece = 60;
    static constexpr std::size_t kFirstClauseMinimum = 12;
    // The parts a first piece is said in: one, or its first clause and the rest.
    static std::vector<std::string> firstPieceParts(const std::string& piece);

    using SpeakPiece = std::function<SynthesizedSpeech(const std::string& piece)>;
    explicit PieceSynthesisSession(SpeakPiece speak) : speak_(std::move(speak)) {}

    void send(std::string text) override;
    void finishInput() override;
    std::optional<SynthesizedFrame> next() override;
    void cancel() override;

private:
    // The next non-blank piece, or nothing once the input ended or the session was cancelled.
    std::optional<std::string> nextPiece();
    void speak(const std::string& text, int piece);

    const SpeakPiece speak_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> pieces_;
    bool finished_ = false;
    std::atomic<bool> cancelled_ = false;
    std::deque<SynthesizedFrame> frames_;  // the reader's own
    std::deque<std::string> parts_;        // the rest of the piece being said
    int spoken_ = 0;
};

}  // namespace velomir
