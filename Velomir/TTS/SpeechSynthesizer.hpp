#pragma once
// The one face every synthesizer shows beside its own calls: a text, a voice and options in;
// samples and their rate out. Each engine's adapter (<Engine>SpeechSynthesizer, in its folder)
// maps the options onto the engine's own calls and takes the settings only that engine has when it
// is made, in a config of its own (a voice read from a file among them, in a field of its own
// meaning); an option the engine has no use for is ignored.
#include <cstdint>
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

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    // The engine's own errors pass through.
    virtual SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions& options) = 0;
};

}  // namespace velomir
