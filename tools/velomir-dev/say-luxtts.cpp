// say luxtts: the voice-prompted LuxTTS synthesizer continuing a recording and its transcript
// with a text, into a 48 kHz WAV file.
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechSynthesizer.hpp"

#include <optional>
#include <string>

namespace velomirdev {
namespace {

namespace C = velomir::LuxTtsConstants;

// Turns the command line into a LuxTTS configuration plus synthesis options and hands both to
// sayThroughTheFactory, which synthesizes and writes the file. luxTtsSayEngine publishes runLuxTts
// with its name and help strings, so the say command reaches it through that record. Options are
// read and checked before finish(), and the prompt path goes through inputFile only afterwards.
void runLuxTts(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto prompt = arguments.value("--prompt");
    const auto transcript = arguments.value("--transcript");
    if (!prompt || !transcript) throw commandline::UsageError("say luxtts needs --prompt FILE.wav and --transcript TEXT");
    const auto variant = arguments.value("--variant");
    // An absent --variant is accepted and stays an empty optional in the config, so the choice is
    // left to the engine.
    if (variant && *variant != "gpu" && *variant != "ane")
        throw commandline::UsageError("--variant is gpu or ane, not '" + *variant + "'");
    const auto redraws = arguments.value("--redraws");
    const int maxRedraws = redraws ? int(commandline::numberOption(*redraws, "--redraws", 0, 100)) : C::defaultMaxRedraws;
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    config.luxTts = {inputFile(*prompt), *transcript, maxRedraws, variant};
    velomir::SynthesisOptions options;
    // Seed and speed are fixed to the LuxTTS constants, since this command reads no option for
    // either.
    options.seed = C::defaultSeed;
    options.speed = C::defaultSpeed;
    sayThroughTheFactory("luxtts", config, options, text, output);
}

}  // namespace

SayEngine luxTtsSayEngine() {
    // The first string is what runSay compares with the ENGINE word.
    return {"luxtts", "say luxtts --prompt P.wav --transcript TEXT [--variant gpu|ane] [--redraws N] -o FILE.wav TEXT",
            "the voice of the recording P.wav, whose words are TEXT, continued with TEXT by LuxTTS (variant from\n"
            "      VELOMIR_LUXTTS_VARIANT unless given, up to N re-draws of a span that pauses too often, 3 by\n"
            "      default) as a 48 kHz WAV file",
            runLuxTts};
}

}  // namespace velomirdev
