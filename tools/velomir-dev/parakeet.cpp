// parakeet: the transducer recognizer's v3 set made from NVIDIA's Parakeet TDT checkpoint.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <chrono>
#include <iostream>

namespace velomirdev {
namespace {

velomir::ParakeetEncoderPrecision precisionOption(commandline::CommandArguments& arguments) {
    const std::string text = arguments.value("--precision").value_or("int8");
    const auto precision = velomir::fromRawValue<velomir::ParakeetEncoderPrecision>(text);
    if (!precision || (*precision != velomir::ParakeetEncoderPrecision::int8 &&
                       *precision != velomir::ParakeetEncoderPrecision::fp16))
        throw commandline::UsageError("--precision is int8 or fp16, not " + text);
    return *precision;
}

void runMake(commandline::CommandArguments& arguments) {
    const auto precision = precisionOption(arguments);
    const std::filesystem::path checkpoint = arguments.positional("CHECKPOINT");
    const std::filesystem::path set = arguments.positional("SET");
    arguments.finish();
    const auto started = std::chrono::steady_clock::now();
    velomir::makeParakeetSet(checkpoint, set, precision);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "made the " << velomir::rawValue(precision) << " set in " << set.string() << " in "
              << foundation::fixedDecimal(seconds, 1) << " s\n";
}

void run(commandline::CommandArguments& arguments) {
    const std::string command = arguments.positional("COMMAND");
    if (command == "make") return runMake(arguments);
    throw commandline::UsageError("parakeet: unknown command '" + command + "'");
}

}  // namespace

CommandGroup parakeetGroup() {
    return {"parakeet",
            "the v3 recognizer's set made from NVIDIA's Parakeet TDT checkpoint",
            {{"parakeet make CHECKPOINT SET [--precision int8|fp16]",
              "writes the set of the checkpoint folder (config.json, model.safetensors, tokenizer.json) into SET"}},
            &run};
}

}  // namespace velomirdev
