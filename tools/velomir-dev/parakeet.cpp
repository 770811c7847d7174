// parakeet: the transducer recognizer's v3 set made from NVIDIA's Parakeet TDT checkpoint.
#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpoint.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/HubFilesDownload.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <chrono>
#include <iostream>

namespace velomirdev {
namespace {

// Fetches a Parakeet checkpoint from the hub and makes a recognizer set out of a checkpoint
// folder, as two subcommands of one command. A dispatcher takes the first positional word and
// hands the same argument object on, so each subcommand reads only what follows. The two share no
// state beyond the disk: the folder filled by the fetch can be given to the make step as its
// checkpoint. Each one times its work and reports a single line at the end.
velomir::ParakeetEncoderPrecision precisionOption(commandline::CommandArguments& arguments) {
    const std::string text = arguments.value("--precision").value_or("int8");
    const auto precision = velomir::fromRawValue<velomir::ParakeetEncoderPrecision>(text);
    if (!precision || (*precision != velomir::ParakeetEncoderPrecision::int8 &&
                       *precision != velomir::ParakeetEncoderPrecision::fp16))
        throw commandline::UsageError("--precision is int8 or fp16, not " + text);
    return *precision;
}

// Takes the precision and two folders, then leaves the whole conversion to makeParakeetSet. The
// closing line is printed only if that call returns; an exception passes through to the caller.
void runMake(commandline::CommandArguments& arguments) {
    const auto precision = precisionOption(arguments);
    const std::filesystem::path checkpoint = arguments.positional("CHECKPOINT");
    const std::filesystem::path set = arguments.positional("SET");
    arguments.finish();
    // A steady clock cannot jump when the system time is set, so the measured span stays
    // meaningful.
    const auto started = std::chrono::steady_clock::now();
    velomir::makeParakeetSet(checkpoint, set, precision);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "made the " << velomir::rawValue(precision) << " set in " << set.string() << " in "
              << foundation::fixedDecimal(seconds, 1) << " s\n";
}

// The checkpoint's three files through the hub's protocol, as the recognizer's own road fetches
// them; files already there whole (size and digest) are kept.
void runFetch(commandline::CommandArguments& arguments) {
    const std::filesystem::path folder = arguments.positional("FOLDER");
    arguments.finish();
    // A default-constructed source supplies both the repository and its revision, so this command
    // has no option for fetching another checkpoint.
    const velomir::ParakeetCheckpointSource source;
    const auto started = std::chrono::steady_clock::now();
    // The three names are the constants of ParakeetCheckpoint, and the download is given a default
    // ProgressReporter, so the command itself prints nothing until the end.
    const auto files = velomir::ModelHub::downloadHubFiles(
        {source.repoId, velomir::ModelRegistry::revision(source.repoId, source.revision),
         {velomir::ParakeetCheckpoint::configFile, velomir::ParakeetCheckpoint::weightsFile,
          velomir::ParakeetCheckpoint::tokenizerFile}},
        folder, velomir::DownloadConfig::defaults(), velomir::ProgressReporter{});
    // A 64-bit sum, as the sizes of model weights can exceed what 32 bits hold.
    std::int64_t bytes = 0;
    for (const auto& file : files) bytes += file.size;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << source.repoId << " (" << foundation::formatByteCountBinary(std::uint64_t(bytes)) << ") in "
              << folder.string() << " after " << foundation::fixedDecimal(seconds, 1) << " s\n";
}

// The command word must be taken before a subcommand runs, since the next positional is then its
// folder. A word other than make or fetch is a usage error.
void run(commandline::CommandArguments& arguments) {
    const std::string command = arguments.positional("COMMAND");
    if (command == "make") return runMake(arguments);
    if (command == "fetch") return runFetch(arguments);
    throw commandline::UsageError("parakeet: unknown command '" + command + "'");
}

}  // namespace

// Both subcommands are listed under one group with a single handler, so a new one needs a usage
// entry here and a branch in run.
CommandGroup parakeetGroup() {
    return {"parakeet",
            "the v3 recognizer's set made from NVIDIA's Parakeet TDT checkpoint",
            {{"parakeet fetch FOLDER",
              "fetches nvidia/parakeet-tdt-0.6b-v3's config.json, model.safetensors and tokenizer.json from the hub "
              "(REGISTRY_URL, else the public hub) into FOLDER, keeping the files already there whole"},
             {"parakeet make CHECKPOINT SET [--precision int8|fp16]",
              "writes the set of the checkpoint folder (config.json, model.safetensors, tokenizer.json) into SET"}},
            &run};
}

}  // namespace velomirdev
