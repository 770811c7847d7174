// say ostrel: English text (or IPA) in the single Ostrel voice, micro or nano, into a 24 kHz WAV
// file.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Ostrel/OstrelSpeechSynthesizer.hpp"

#include <string>

namespace velomirdev {
namespace {

// Collects the Ostrel variant, the IPA switch and the seed, then lets sayThroughTheFactory build
// the engine and write the speech. ostrelSayEngine exposes it to the say command under the name
// ostrel. The variant has no default, so a call without one ends in a usage error before any
// synthesis.
void runOstrel(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto variantName = arguments.value("--variant");
    if (!variantName) throw commandline::UsageError("say ostrel needs --variant micro|nano");
    // The typed name becomes an enum value or an empty optional, so the dereference further down
    // is reached only with a known variant.
    const auto variant = velomir::fromRawValue<velomir::OstrelVariant>(*variantName);
    if (!variant) throw commandline::UsageError("unknown variant '" + *variantName + "' (micro or nano)");
    const bool ipa = arguments.flag("--ipa");
    const std::uint64_t seed = seedOption(arguments);
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    config.ostrel = {*variant, ipa};
    velomir::SynthesisOptions options;
    // seedOption gives 0 when --seed is absent, so a plain call uses the same seed each time.
    options.seed = seed;
    sayThroughTheFactory("ostrel", config, options, text, output);
}

}  // namespace

SayEngine ostrelSayEngine() {
    return {"ostrel", "say ostrel --variant micro|nano [--ipa] [--seed N] -o FILE.wav TEXT",
            "English TEXT (IPA with --ipa) in the Ostrel voice, micro or nano, as a 24 kHz WAV file; chunk i of\n"
            "      the text is seeded with N + i (N is 0 unless given)",
            runOstrel};
}

}  // namespace velomirdev
