#pragma once
// A loaded natural voice as reading aloud uses it, whichever engine speaks: a session takes the
// pieces of a read one after another and gives back 24 kHz frames tagged with the piece they
// belong to, while later pieces still arrive. The Pocket voice streams its 80 ms frames as it
// makes them; Kokoro makes each piece whole and hands it on in frames of the same length.
// A session is read from one thread (the voice's queue); cancel() may come from any thread, and
// the frames then end without error. The engines' errors pass through unchanged.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir {
class KokoroAneManager;
class PocketTtsManager;
}  // namespace velomir

namespace quendra {

struct VoiceFrame {
    std::vector<float> samples;         // 24,000 per second, mono
    std::optional<int> utteranceIndex;  // the piece, counting non-blank ones; absent: the one before
};

class VoiceSession {
public:
    virtual ~VoiceSession() = default;
    // Queues a piece; dropped once the input was finished.
    virtual void send(std::string text) = 0;
    // No more text: what is queued is still spoken, then the frames end.
    virtual void finishInput() = 0;
    // The next frame, or nothing once the spoken input (or a cancel) has ended. Blocks.
    virtual std::optional<VoiceFrame> next() = 0;
    virtual void cancel() = 0;
};

class NaturalVoiceEngine {
public:
    virtual ~NaturalVoiceEngine() = default;
    // A session in the voice `voice`; `temperature` is the sampling temperature of the engines
    // that draw their speech at random (Pocket), unused by the others.
    virtual std::shared_ptr<VoiceSession> makeSession(const std::string& voice, float temperature) = 0;
    // The Pocket engine beneath, for the Pocket voice's own checks; none for the others.
    virtual std::shared_ptr<velomir::PocketTtsManager> pocket() const { return nullptr; }
};

// The samples of one Kokoro frame: 80 ms, as the Pocket voice's.
inline constexpr std::size_t kVoiceFrameSamples = 1920;

std::shared_ptr<NaturalVoiceEngine> pocketVoiceEngine(std::shared_ptr<velomir::PocketTtsManager> manager);
// Each piece synthesized at the engine's normal pace (the player changes the speed), its
// samples cut into frames of kVoiceFrameSamples.
std::shared_ptr<NaturalVoiceEngine> kokoroVoiceEngine(std::shared_ptr<velomir::KokoroAneManager> manager);

}  // namespace quendra
