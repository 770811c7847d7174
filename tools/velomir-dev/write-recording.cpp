// write-recording: the scripted recordings the generated sets decode, as 16 kHz WAV files.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

std::string recordingNames() {
    std::string names;
    for (const auto& recording : mlbundle::scriptedRecordings())
        names += (names.empty() ? "" : ", ") + std::string(recording.name);
    return names;
}

void runWriteRecording(commandline::CommandArguments& arguments) {
    const auto secondsText = arguments.value("--seconds");
    const auto name = arguments.positional("NAME (one of " + recordingNames() + ", voices)");
    if (name == "voices") {
        const auto turnsText = arguments.positional("TURNS");
        const std::filesystem::path file = arguments.positional("FILE");
        arguments.finish();
        if (secondsText) throw commandline::UsageError("voices takes its length from its turns, not --seconds");
        std::vector<mlbundle::VoiceTurn> turns;
        try {
            turns = mlbundle::voiceTurnsFromText(turnsText);
        } catch (const std::invalid_argument& error) {
            throw commandline::UsageError(error.what());
        }
        mlbundle::writeVoiceTurnsRecording(turns, file);
        std::cout << file.string() << "\n";
        return;
    }
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto* recording = mlbundle::findScriptedRecording(name);
    if (!recording)
        throw commandline::UsageError("unknown recording '" + name + "' (one of " + recordingNames() + ", voices)");
    std::optional<double> seconds;
    if (secondsText)
        seconds = commandline::numberOption(*secondsText, "--seconds", recording->shortestSeconds,
                                            mlbundle::kLongestScriptedRecordingSeconds);
    mlbundle::writeScriptedRecording(*recording, file, seconds);
    std::cout << file.string() << "\n";
}

CommandUsage recordingUsage() {
    std::string summary = "writes the recording NAME as a 16 kHz mono WAV file:";
    for (const auto& recording : mlbundle::scriptedRecordings())
        summary += "\n        " + std::string(recording.name) + " (" +
                   foundation::fixedDecimal(recording.defaultSeconds, 0) + " s unless --seconds): " +
                   std::string(recording.description);
    return {"write-recording NAME FILE [--seconds N]", summary};
}

CommandUsage voicesUsage() {
    return {"write-recording voices TURNS FILE",
            "writes the diarizer set's voices in turns as a 16 kHz mono WAV file: TURNS is A, B or S (silence)\n"
            "      and seconds per turn, separated by commas (A6,B6,A6)"};
}

}  // namespace

CommandGroup writeRecordingGroup() {
    return {"write-recording", "writes a scripted recording that the generated sets decode",
            {recordingUsage(), voicesUsage()}, runWriteRecording};
}

}  // namespace velomirdev
