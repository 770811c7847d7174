// say chatterbox: the multilingual Chatterbox voice speaking a text in one of its languages.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Chatterbox/ChatterboxSpeechSynthesizer.hpp"

namespace velomirdev {
namespace {

using velomir::ChatterboxConstants;

// Speaks a text with the multilingual Chatterbox voice, with its sampling settings open to the
// command line. Each numeric setting is read through one helper that falls back to the library's
// constant when the option is absent and passes a permitted range otherwise. The three sampling
// values go into the engine configuration, while language and seed go into the options of the
// single synthesis.
float floatOption(commandline::CommandArguments& arguments, std::string_view name, float fallback, double lowest,
                  double highest) {
    const auto text = arguments.value(name);
    return text ? static_cast<float>(commandline::numberOption(*text, name, lowest, highest)) : fallback;
}

void runChatterbox(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto language = arguments.value("--language").value_or(std::string(ChatterboxConstants::defaultLanguage));
    const float cfgWeight = floatOption(arguments, "--cfg", ChatterboxConstants::defaultCfgWeight, 0, 10);
    const float temperature = floatOption(arguments, "--temperature", ChatterboxConstants::defaultTemperature, 0, 10);
    const float topP = floatOption(arguments, "--top-p", ChatterboxConstants::defaultTopP, 0, 1);
    const std::uint64_t seed = seedOption(arguments);
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    // Filled by position: guidance weight, temperature, then top-p. All three are floats, so a
    // swapped pair would still compile.
    config.chatterbox = {cfgWeight, temperature, topP};
    velomir::SynthesisOptions options;
    // The language code is passed on as typed; this command does not check it against a list.
    options.language = language;
    options.seed = seed;
    sayThroughTheFactory("chatterbox", config, options, text, output);
}

}  // namespace

SayEngine chatterboxSayEngine() {
    return {"chatterbox",
            "say chatterbox [--language CODE] [--cfg W] [--temperature T] [--top-p P] [--seed N] -o FILE.wav TEXT",
            "the multilingual Chatterbox voice (18 languages, \"en\" unless --language says) as a 24 kHz WAV file",
            runChatterbox};
}

}  // namespace velomirdev
