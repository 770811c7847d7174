// say chatterbox-nano: the small Chatterbox voice speaking an English text, at
// the standard or the extended output capacity.
#include "tools/velomir-dev/SayEngine.hpp"

#include "Velomir/TTS/Chatterbox/ChatterboxSpeechSynthesizer.hpp"

namespace velomirdev {
namespace {

using velomir::ChatterboxNanoOutputCapacity;

// Speaks an English text with the Chatterbox Nano voice and writes it to a WAV file. The options
// are read and checked first, the capacity goes into the engine configuration, and the seed goes
// into the options of this one synthesis. The shared factory helper then does the speaking and
// receives the output path.
ChatterboxNanoOutputCapacity capacityOption(commandline::CommandArguments& arguments) {
    const auto text = arguments.value("--capacity");
    if (!text) return ChatterboxNanoOutputCapacity::standard;
    const auto capacity = velomir::fromRawValue<ChatterboxNanoOutputCapacity>(*text);
    if (!capacity) throw commandline::UsageError("--capacity must be standard or extended, not '" + *text + "'");
    return *capacity;
}

void runChatterboxNano(commandline::CommandArguments& arguments) {
    const auto output = requiredOutputFile(arguments);
    const auto capacity = capacityOption(arguments);
    const std::uint64_t seed = seedOption(arguments);
    const auto text = arguments.positional("TEXT");
    arguments.finish();

    velomir::SpeechSynthesizerConfig config;
    // Capacity belongs to the configuration from which the engine is made, unlike the seed, which
    // is set per synthesis.
    config.chatterboxNano.capacity = capacity;
    velomir::SynthesisOptions options;
    options.seed = seed;
    sayThroughTheFactory("chatterbox-nano", config, options, text, output);
}

}  // namespace

// The engine name here is the same string that runChatterboxNano hands to the factory helper.
SayEngine chatterboxNanoSayEngine() {
    return {"chatterbox-nano",
            "say chatterbox-nano [--capacity standard|extended] [--seed N] -o "
            "FILE.wav TEXT",
            "the Chatterbox Nano voice (English) as a 24 kHz WAV file; the "
            "extended capacity holds twice the speech",
            runChatterboxNano};
}

}  // namespace velomirdev
