// say styletts2: English text (or IPA) in the voice of a reference recording by StyleTTS2, into
// a 24 kHz WAV file.
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechSynthesizer.hpp"

#include <charconv>
#include <cstdint>
#include <string>

namespace velomirdev {
namespace {

namespace StyleConstants = velomir::StyleTTS2Constants;

// Parses the StyleTTS2 options and runs the synthesis through sayThroughTheFactory, with the
// recording, the IPA switch and the two style weights in the config and the seed in the options.
// The seed parser here takes text already read from the command line, and it overloads the shared
// seedOption that takes the whole argument list. styleTTS2SayEngine hands runStyleTTS2 to the say
// command.
std::uint64_t seedOption(const std::string& text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // Parsing must use up the whole text: "12x" stops at the x and is refused, as are "-1" and a
    // number past 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw commandline::UsageError("--seed is a whole number from 0 to 18446744073709551615, not '" + text + "'");
    return seed;
}

void runStyleTTS2(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto reference = arguments.value("--reference");
    if (!reference) throw commandline::UsageError("say styletts2 needs --reference FILE.wav");
    const bool ipa = arguments.flag("--ipa");
    const auto alphaText = arguments.value("--alpha");
    const auto betaText = arguments.value("--beta");
    const auto seedText = arguments.value("--seed");
    // A given weight is limited to 0 through 1; without the option the StyleTTS2 constant applies.
    // Alpha and beta are independent, so one may be given alone.
    const float alpha = alphaText ? float(commandline::numberOption(*alphaText, "--alpha", 0, 1)) : StyleConstants::alpha;
    const float beta = betaText ? float(commandline::numberOption(*betaText, "--beta", 0, 1)) : StyleConstants::beta;
    // The argument is a string, so overload resolution picks the parser above, not the shared one.
    const std::uint64_t seed = seedText ? seedOption(*seedText) : 0;
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    config.styleTts2 = {inputFile(*reference), ipa, alpha, beta};
    velomir::SynthesisOptions options;
    options.seed = seed;
    sayThroughTheFactory("styletts2", config, options, text, output);
}

}  // namespace

SayEngine styleTTS2SayEngine() {
    return {"styletts2", "say styletts2 --reference REF.wav [--ipa] [--alpha A --beta B] [--seed N] -o FILE.wav TEXT",
            "English TEXT (IPA with --ipa) in the voice of REF.wav by StyleTTS2 as a 24 kHz WAV file; A and B\n"
            "      weigh the predicted style against the recording's (0.3 and 0.7 unless given), N seeds the\n"
            "      diffusion noise (0 by default)",
            runStyleTTS2};
}

}  // namespace velomirdev
