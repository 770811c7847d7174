#pragma once
// The one face every synthesizer shows beside its own calls: a text, a voice and options in;
// samples and their rate out, either whole or streamed in a session. Each engine's adapter
// (<Engine>SpeechSynthesizer, in its folder) maps the options onto the engine's own calls and
// takes the settings only that engine has when it is made, in a config of its own (a voice read
// from a file among them, in a field of its own meaning); an option the engine has no use for is
// ignored.
//
// A session takes a read's text piece after piece and gives back its speech in frames while
// later pieces still arrive; each frame names the piece it was made from (the pieces counted from
// 0, blank ones passed over and not counted), and the frames come in the pieces' order. An engine
// that makes speech as it goes streams its own frames; every other one streams piece by piece
// over its whole-text call (the default below), each piece's speech cut into frames of
// kSessionFrameSeconds. A session is read from one thread; cancel() may come from any thread, and
// the frames then end without error. A session must end before its synthesizer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct SynthesisOptions {
    std::optional<std::string> voice;     // the name of one of the engine's voices
    std::optional<std::string> language;  // a language code, for the engines that speak several
    std::optional<float> speed;           // 1 is the engine's normal pace; absent: its default
    std::uint64_t seed = 0;               // for the engines that draw their speech at random
};

struct SynthesizedSpeech {
    std::vector<float> samples;  // mono
    double sampleRate = 0;
    bool operator==(const SynthesizedSpeech&) const = default;
};

// One block of a session's speech.
struct SynthesizedFrame {
    std::vector<float> samples;  // mono
    double sampleRate = 0;
    int piece = 0;  // the piece it was made from
};

// The length of the frames a piece's whole speech is cut into: 80 ms.
inline constexpr double kSessionFrameSeconds = 0.08;

class SynthesisSession {
public:
    virtual ~SynthesisSession() = default;
    // Queues a piece; dropped once the input was finished.
    virtual void send(std::string text) = 0;
    // No more text: what is queued is still spoken, then the frames end.
    virtual void finishInput() = 0;
    // The next frame, or nothing once the spoken input (or a cancel) has ended. Blocks. The
    // engine's errors pass through.
    virtual std::optional<SynthesizedFrame> next() = 0;
    virtual void cancel() = 0;
};

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    // The engine's own errors pass through.
    virtual SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) = 0;
    // A session speaking with `options`; by default piece by piece over synthesize().
    virtual std::unique_ptr<SynthesisSession> startSession(const SynthesisOptions& options);
};

}  // namespace velomir
