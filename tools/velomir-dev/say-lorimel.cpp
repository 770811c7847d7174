// say lorimel: English text (or phonemes given directly) through the Lorimel text and acoustic
// models into a 24 kHz WAV file; --phonemize prints the phonemes instead.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Lorimel/LorimelConstants.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechSynthesizer.hpp"

#include <iostream>
#include <string>

namespace velomirdev {
namespace {

using coreml::MLComputeUnits;

// Speaks an English text with Lorimel, or prints its phonemes, on the compute units asked for.
// Options are checked first, so an unknown variant or unit name fails before a model is touched.
// Printing phonemes uses a manager made directly, whereas speaking puts the same variant and units
// into a configuration for the shared factory helper. Unit names are matched against the names the
// Core ML layer itself gives, so there is no second table of spellings.
MLComputeUnits computeUnitsOption(const std::string& text) {
    for (const auto units : {MLComputeUnits::cpuOnly, MLComputeUnits::cpuAndGPU, MLComputeUnits::all,
                             MLComputeUnits::cpuAndNeuralEngine})
        if (coreml::computeUnitsName(units) == text) return units;
    throw commandline::UsageError("--compute-units is cpuOnly, cpuAndGPU, all or cpuAndNeuralEngine, not '" + text + "'");
}

void runLorimel(commandline::CommandArguments& arguments) {
    // Decides whether the next line demands an output file, so it has to be read first.
    const bool phonemize = arguments.flag("--phonemize");
    const auto output = phonemize ? std::filesystem::path() : requiredOutputFile(arguments);
    const auto variantName = arguments.value("--variant").value_or("int8");
    const auto unitsText = arguments.value("--compute-units");
    const auto speedText = arguments.value("--speed");
    const float speed = speedText ? float(commandline::numberOption(*speedText, "--speed", 0.1, 10))
                                  : velomir::LorimelConstants::defaultSpeed;
    const std::uint64_t seed = seedOption(arguments);
    const bool phonemes = arguments.flag("--phonemes");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const auto variant = velomir::fromRawValue<velomir::LorimelVariant>(variantName);
    if (!variant) throw commandline::UsageError("--variant is int8 or fp32, not '" + variantName + "'");
    // The default applies only when the option is absent; an unknown name has already raised a
    // usage error.
    const auto units = unitsText ? computeUnitsOption(*unitsText) : MLComputeUnits::cpuAndNeuralEngine;

    if (phonemize) {
        // No models folder can be given on this road, hence the nullopt. Speed, seed and
        // --phonemes are read above but have no effect here.
        velomir::LorimelManager manager(*variant, std::nullopt, units);
        // The manager is initialized by hand because this road bypasses the factory helper, and it
        // has to happen before phonemize is called.
        manager.initialize();
        std::cout << manager.phonemize(text) << "\n";
        return;
    }
    velomir::SpeechSynthesizerConfig config;
    // Filled by position: variant, compute units, and whether the text is already phonemes.
    config.lorimel = {*variant, units, phonemes};
    velomir::SynthesisOptions options;
    options.speed = speed;
    options.seed = seed;
    sayThroughTheFactory("lorimel", config, options, text, output);
}

}  // namespace

// The name is the same string that runLorimel passes to the factory helper, and the defaults in
// the help repeat those in the code.
SayEngine lorimelSayEngine() {
    return {"lorimel",
            "say lorimel [--variant int8|fp32] [--compute-units U] [--speed S] [--seed N] [--phonemes] [--phonemize] "
            "-o FILE.wav TEXT",
            "English TEXT (or with --phonemes a phoneme string) by the Lorimel text and acoustic models (int8\n"
            "      unless --variant says) on compute units U (cpuOnly or cpuAndNeuralEngine, the default) as a\n"
            "      24 kHz WAV file; --phonemize prints TEXT's phonemes instead (no -o then)",
            runLorimel};
}

}  // namespace velomirdev
