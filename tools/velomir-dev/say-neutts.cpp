// say neutts: the NeuTTS-2E engine speaking a text in one of its four reference voices, with an
// optional emotion, into a 24 kHz WAV file.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechSynthesizer.hpp"

#include <string>

namespace velomirdev {
namespace {

namespace NeuTts = velomir::NeuTtsConstants;

// Reads the speaker, emotion, top-k and seed, fills the NeuTTS part of the synthesizer
// configuration and passes it to sayThroughTheFactory. neuTtsSayEngine wraps the function in the
// record that the say command searches by name. Apart from the output file and the text,
// everything has a fallback, so a bare call still speaks.
void runNeuTts(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto speaker = arguments.value("--speaker").value_or(std::string(NeuTts::defaultSpeaker));
    const auto emotion = arguments.value("--emotion").value_or(std::string(NeuTts::defaultEmotion));
    const auto topKText = arguments.value("--top-k");
    // The bounds 1 and 65536 apply to a typed value only; the default is used as it stands.
    const int topK = topKText ? int(commandline::numberOption(*topKText, "--top-k", 1, 65536)) : NeuTts::defaultTopK;
    const std::uint64_t seed = seedOption(arguments);
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    // Temperature is the constant because no option sets it, while the seed travels in the
    // synthesis options instead.
    config.neuTts = {speaker, emotion, topK, NeuTts::defaultTemperature};
    velomir::SynthesisOptions options;
    options.seed = seed;
    sayThroughTheFactory("neutts", config, options, text, output);
}

}  // namespace

SayEngine neuTtsSayEngine() {
    return {"neutts", "say neutts [--speaker NAME] [--emotion WORD] [--top-k K] [--seed N] -o FILE.wav TEXT",
            "the NeuTTS-2E voices (vexa unless --speaker says; tarno, lumin, orbek) with an emotion (neutral\n"
            "      unless --emotion says) as a 24 kHz WAV file",
            runNeuTts};
}

}  // namespace velomirdev
