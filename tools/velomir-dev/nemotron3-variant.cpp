// nemotron3-variant: what a Nemotron 3 variant name configures.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// Looks up one variant by name and prints the settings it stands for, without loading a model or
// touching audio. The name is resolved to a configuration once, and the lines that follow read
// from that one object, some as stored fields and some through its methods.
void runNemotron3Variant(commandline::CommandArguments& arguments) {
    const auto name = arguments.positional("NAME");
    arguments.finish();
    const auto config = velomir::Nemotron3Config::fromVariant(name);
    // An unknown name is a runtime error here, not a UsageError as in the nemotron3 command; the
    // help text promises exit code 1 for it.
    if (!config) throw std::runtime_error("unknown Nemotron 3 variant '" + name + "'");
    // Lengths are printed as raw encoder frame counts, while the duration and latency below come
    // from the configuration's own conversion to seconds.
    std::cout << "model " << config->graphFolder() << "/" << config->modelFileName << "\n"
              << "split graph " << (config->splitGraph ? "yes" : "no") << "\n"
              << "chunk " << config->chunkLen << " right context " << config->chunkRightContext << " fifo "
              << config->fifoLen << " speaker cache " << config->spkcacheLen << " update period "
              << config->spkcacheUpdatePeriod << " (encoder frames)\n"
              << "chunk duration " << foundation::fixedDecimal(config->chunkDurationSeconds(), 2) << " s\n"
              << "latency " << foundation::fixedDecimal(config->latencySeconds(), 2) << " s\n";
}

}  // namespace

CommandGroup nemotron3VariantGroup() {
    return {"nemotron3-variant",
            "prints the configuration of a Nemotron 3 diarizer variant (Nemotron3Config)",
            {{"nemotron3-variant NAME",
              "prints the model file, chunk lengths, chunk duration and latency of the variant NAME\n"
              "      (offline, low, ..., fast128, fast32-split, c128-split, ..., each also with -int8);\n"
              "      exits 1 for an unknown name"}},
            runNemotron3Variant};
}

}  // namespace velomirdev
