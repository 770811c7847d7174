// say supertonic: the Supertonic-3 synthesizer speaking a text in one of its 32 language codes
// with a built-in voice (fetched on first use) or a voice-style file, into a WAV file at the
// model's sample rate.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechSynthesizer.hpp"

#include <cmath>
#include <string>

namespace velomirdev {
namespace {


// Gathers the Supertonic settings, starting from the engine's own defaults and replacing those the
// command line names, then speaks through sayThroughTheFactory. The language and the voice are
// required, while steps, pause and estimator are optional. The voice takes one of two routes, into
// the config as a style file or into the options as a name. supertonicSayEngine registers the
// function for the say command.
void runSupertonic(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto language = arguments.value("--language");
    const auto voice = arguments.value("--voice");
    if (!language) throw commandline::UsageError("missing --language CODE");
    if (!voice) throw commandline::UsageError("missing --voice NAME|FILE.json");
    if (!velomir::Supertonic3SpeechSynthesizer::isVoiceName(*voice))
        throw commandline::UsageError("unknown voice '" + *voice + "' (F1 ... F5, M1 ... M5, or a FILE.json)");
    // The default comes from a freshly built config, so a change of the engine's default carries
    // over without an edit here.
    int steps = velomir::Supertonic3SpeechConfig().steps;
    if (const auto text = arguments.value("--steps")) {
        const double value = commandline::numberOption(*text, "--steps", 0, 1000);
        // numberOption yields a double, so a fraction has to be refused before the cast would drop
        // it: 8 passes, 8.5 does not.
        if (value != std::floor(value)) throw commandline::UsageError("--steps takes a whole number, not '" + *text + "'");
        steps = static_cast<int>(value);
    }
    float pause = velomir::Supertonic3SpeechConfig().pauseSeconds;
    if (const auto text = arguments.value("--pause"))
        pause = static_cast<float>(commandline::numberOption(*text, "--pause", 0, 60));
    auto estimator = velomir::Supertonic3VectorEstimator::defaultOption();
    if (const auto text = arguments.value("--estimator")) {
        // An unknown name gives an empty result and a usage error, so estimator keeps its default
        // or takes a parsed value.
        const auto parsed = velomir::Supertonic3VectorEstimator::fromVariantName(*text);
        if (!parsed) throw commandline::UsageError("unknown estimator '" + *text + "' (ane-int4, dyn-int8, fp16, ...)");
        estimator = *parsed;
    }
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    config.supertonic.steps = steps;
    config.supertonic.pauseSeconds = pause;
    config.supertonic.estimator = estimator;
    velomir::SynthesisOptions options;
    // The suffix decides the route: "voice.json" becomes the config's styleFile and leaves
    // options.voice untouched, while "M3" is set as options.voice and leaves styleFile alone.
    if (voice->ends_with(".json"))
        config.supertonic.styleFile = *voice;
    else
        options.voice = *voice;
    options.language = *language;
    sayThroughTheFactory("supertonic", config, options, text, output);
}

}  // namespace

SayEngine supertonicSayEngine() {
    return {"supertonic",
            "say supertonic --language CODE --voice NAME|FILE.json [--steps N] [--pause S] "
            "[--estimator ane-int4|dyn-int8|fp16] -o FILE.wav TEXT",
            "the Supertonic-3 synthesizer (32 language codes, voices F1 ... M5 or a voice-style file) as a WAV file at "
            "the model's sample rate",
            runSupertonic};
}

}  // namespace velomirdev
