/*
 * Queues text pieces and turns them into speech frames inside the reader's next(). send(),
 * finishInput() and cancel() change state under the mutex and then wake the reader, which uses up
 * finished frames, then the remaining part of the current piece, and only then waits for a new
 * one. frames_, parts_ and spoken_ are used without the lock, so one thread at a time may read.
 */
#include "Velomir/TTS/PieceSynthesisSession.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

std::unique_ptr<SynthesisSession> SpeechSynthesizer::startSession(const SynthesisOptions& options) {
    // The lambda keeps a plain pointer to the synthesizer, which must outlive the session; the
    // options are copied.
    return std::make_unique<PieceSynthesisSession>(
        [this, options](const std::string& piece) { return synthesize(piece, options); });
}

void PieceSynthesisSession::send(std::string text) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        pieces_.push_back(std::move(text));
    }
    arrived_.notify_all();
}

void PieceSynthesisSession::finishInput() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    arrived_.notify_all();
}

void PieceSynthesisSession::cancel() {
    {
        std::lock_guard lock(mutex_);
        // next() reads the flag without the lock, hence the atomic. Setting it under the mutex
        // keeps a reader from missing the wake-up between its check and its sleep.
        cancelled_ = true;
    }
    arrived_.notify_all();
}

std::optional<std::string> PieceSynthesisSession::nextPiece() {
    std::unique_lock lock(mutex_);
    for (;;) {
        arrived_.wait(lock, [this] { return !pieces_.empty() || finished_ || cancelled_; });
        // After finishInput() the queued pieces are still handed out; a cancel leaves them unread.
        if (cancelled_ || pieces_.empty()) return std::nullopt;
        std::string piece = std::move(pieces_.front());
        pieces_.pop_front();
        // The unsigned char keeps UTF-8 bytes above 127 from comparing as negative and passing for
        // blanks.
        if (!std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return c <= ' '; })) return piece;
    }
}

std::vector<std::string> PieceSynthesisSession::firstPieceParts(const std::string& piece) {
    if (piece.size() < kLongFirstPiece) return {piece};
    for (std::size_t at = kFirstClauseMinimum; at + 1 + kFirstClauseMinimum <= piece.size(); ++at) {
        const char mark = piece[at - 1];
        if ((mark == ',' || mark == ';' || mark == ':') && piece[at] == ' ') {
            const auto rest = piece.find_first_not_of(' ', at);
            return {piece.substr(0, at), piece.substr(rest)};
        }
    }
    return {piece};
}

void PieceSynthesisSession::speak(const std::string& text, int piece) {
    const auto speech = speak_(text);
    // At least one sample a frame, or the loop below would never advance.
    const auto length = std::max<std::size_t>(1, std::size_t(std::lround(speech.sampleRate * kSessionFrameSeconds)));
    for (std::size_t start = 0; start < speech.samples.size(); start += length) {
        const auto end = std::min(speech.samples.size(), start + length);
        frames_.push_back({std::vector<float>(speech.samples.begin() + std::ptrdiff_t(start),
                                              speech.samples.begin() + std::ptrdiff_t(end)),
                           speech.sampleRate, piece});
    }
}

std::optional<SynthesizedFrame> PieceSynthesisSession::next() {
    while (!cancelled_) {
        if (!frames_.empty()) {
            auto frame = std::move(frames_.front());
            frames_.pop_front();
            return frame;
        }
        if (!parts_.empty()) {
            const std::string part = std::move(parts_.front());
            parts_.pop_front();
            // spoken_ was already advanced when this piece began, so its index is one less.
            speak(part, spoken_ - 1);
            continue;
        }
        const auto piece = nextPiece();
        if (!piece) return std::nullopt;
        const int index = spoken_++;
        auto parts = index == 0 ? firstPieceParts(*piece) : std::vector<std::string>{*piece};
        parts_.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
        speak(parts.front(), index);
    }
    return std::nullopt;
}

}  // namespace velomir
