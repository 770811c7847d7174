/*
 * Adapts the engine's session to the common SynthesisSession interface. Text, end of input and
 * cancellation are forwarded, while each pulled frame is repackaged with the fixed sample rate and
 * a piece index.
 */
#include "Velomir/TTS/Pocket/PocketSpeechSynthesizer.hpp"

#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"

namespace velomir {

namespace {

// The engine's session behind the face; a frame that names no piece belongs to the one before.
class PocketSpeechSession final : public SynthesisSession {
public:
    explicit PocketSpeechSession(std::shared_ptr<PocketTtsSession> session) : session_(std::move(session)) {}
    void send(std::string text) override { session_->send(std::move(text)); }
    void finishInput() override { session_->finishInput(); }
    std::optional<SynthesizedFrame> next() override {
        auto frame = session_->frames().next();
        if (!frame) return std::nullopt;
        // The index is remembered between calls: frames marked 0, unmarked, 1 come out as pieces
        // 0, 0, 1.
        piece_ = frame->utteranceIndex.value_or(piece_);
        return SynthesizedFrame{std::move(frame->samples), double(PocketTtsConstants::sampleRate), piece_};
    }
    void cancel() override { session_->cancel(); }

private:
    std::shared_ptr<PocketTtsSession> session_;
    int piece_ = 0;
};

}  // namespace

std::unique_ptr<SynthesisSession> PocketSpeechSynthesizer::startSession(const SynthesisOptions& options) {
    // Of the config only the temperature is passed on; postProcess and maxTokensPerChunk serve
    // synthesize.
    return std::make_unique<PocketSpeechSession>(
        manager_.makeSession(options.voice, std::nullopt, config_.temperature));
}

}  // namespace velomir
