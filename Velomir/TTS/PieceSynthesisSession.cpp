#include "Velomir/TTS/PieceSynthesisSession.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

std::unique_ptr<SynthesisSession> SpeechSynthesizer::startSession(const SynthesisOptions& options) {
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
        cancelled_ = true;
    }
    arrived_.notify_all();
}

std::optional<std::string> PieceSynthesisSession::nextPiece() {
    std::unique_lock lock(mutex_);
    for (;;) {
        arrived_.wait(lock, [this] { return !pieces_.empty() || finished_ || cancelled_; });
        if (cancelled_ || pieces_.empty()) return std::nullopt;
        std::string piece = std::move(pieces_.front());
        pieces_.pop_front();
        if (!std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return c <= ' '; })) return piece;
    }
}

std::optional<SynthesizedFrame> PieceSynthesisSession::next() {
    while (!cancelled_) {
        if (!frames_.empty()) {
            auto frame = std::move(frames_.front());
            frames_.pop_front();
            return frame;
        }
        const auto piece = nextPiece();
        if (!piece) return std::nullopt;
        const auto speech = speak_(*piece);
        const int index = spoken_++;
        const auto length = std::max<std::size_t>(1, std::size_t(std::lround(speech.sampleRate * kSessionFrameSeconds)));
        for (std::size_t start = 0; start < speech.samples.size(); start += length) {
            const auto end = std::min(speech.samples.size(), start + length);
            frames_.push_back({std::vector<float>(speech.samples.begin() + std::ptrdiff_t(start),
                                                  speech.samples.begin() + std::ptrdiff_t(end)),
                               speech.sampleRate, index});
        }
    }
    return std::nullopt;
}

}  // namespace velomir
