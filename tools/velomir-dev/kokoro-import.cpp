// kokoro-import: Kokoro's seven-stage set made from the public ONNX export, into the models
// folder where the engine looks for it.
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxImport.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <chrono>
#include <iostream>

namespace velomirdev {
namespace {

// Makes a Kokoro model set from an ONNX file and a tokenizer file, with an optional voice, and
// writes it into the given folder. Inputs are resolved and the voice is loaded before the writing
// starts, so a bad voice file fails before the long step. Progress goes to the error stream and
// the folder's path to standard output, so a script can capture the path alone.
void runKokoroImport(commandline::CommandArguments& arguments) {
    const auto voiceFile = arguments.value("--voice");
    const auto voiceName = arguments.value("--voice-name").value_or(velomir::KokoroOnnxImport::kDefaultVoice);
    const std::filesystem::path onnx = inputFile(arguments.positional("MODEL.onnx"));
    const std::filesystem::path tokenizer = inputFile(arguments.positional("TOKENIZER.json"));
    const std::filesystem::path folder = arguments.positional("OUTDIR");
    arguments.finish();
    std::optional<velomir::KokoroAneVoicePack> voice;
    // Without --voice the optional stays empty and the writer falls back to the fixed style named
    // in the help text.
    if (voiceFile) voice = velomir::KokoroAneVoicePack::load(inputFile(*voiceFile));
    // A steady clock never goes backwards, so the times stay right when the system time is changed
    // during the import.
    const auto started = std::chrono::steady_clock::now();
    velomir::KokoroOnnxImport::writeModelSet(onnx, tokenizer, folder, voice, voiceName,
                                             [&](double fraction, const std::string& step) {
                                                 // Time since the whole import began, not since the
                                                 // previous step.
                                                 const std::chrono::duration<double> spent =
                                                     std::chrono::steady_clock::now() - started;
                                                 // The cast cuts the fraction off: 0.999 shows as
                                                 // 99%, and 100% appears only once the fraction
                                                 // reaches 1.
                                                 std::cerr << int(fraction * 100) << "% " << step << " (" << spent.count()
                                                           << " s)\n";
                                             });
    std::cout << folder.string() << "\n";
}

}  // namespace

CommandGroup kokoroImportGroup() {
    return {"kokoro-import",
            "makes Kokoro's seven-stage set from the public ONNX export",
            {{"kokoro-import MODEL.onnx TOKENIZER.json OUTDIR [--voice FILE] [--voice-name NAME]",
              "writes the stage bundles, vocab.json and NAME.bin (af_heart: the given voice file, else the fixed "
              "style) into OUTDIR"}},
            runKokoroImport};
}

}  // namespace velomirdev
