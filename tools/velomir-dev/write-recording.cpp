// write-recording: the scripted recordings the generated sets decode, as 16 kHz WAV files.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// The two recordings that take a script of their own are put in front of those from the table,
// because runWriteRecording handles them in separate branches.
std::string recordingNames() {
    std::string names = std::string(mlbundle::kVoiceTurnsRecording) + ", " + std::string(mlbundle::kNemotronTokensRecording);
    for (const auto& recording : mlbundle::scriptedRecordings())
        names += ", " + std::string(recording.name);
    return names;
}

// NAME decides which positionals follow: TURNS and FILE, SCRIPT and FILE, or FILE alone. That is
// why each branch reads its own arguments and calls finish() itself, and why the two special names
// are compared before the table is searched.
void runWriteRecording(commandline::CommandArguments& arguments) {
    const auto secondsText = arguments.value("--seconds");
    const auto name = arguments.positional("NAME (one of " + recordingNames() + ")");
    if (name == mlbundle::kVoiceTurnsRecording) {
        const auto turns = arguments.positional("TURNS (voice A or B and seconds each: A6,B6,A6)");
        const std::filesystem::path file = arguments.positional("FILE");
        arguments.finish();
        // The length follows from the turns, A6,B6,A6 making 18 s, so a --seconds value is refused
        // instead of being silently ignored.
        if (secondsText) throw commandline::UsageError("the voices recording lasts as long as its turns, not --seconds");
        try {
            mlbundle::writeVoiceTurnsRecording(turns, file);
        } catch (const std::invalid_argument& error) {
            // A turn list the writer rejects with invalid_argument is reported as a usage error;
            // other exceptions pass through unchanged.
            throw commandline::UsageError(error.what());
        }
        std::cout << file.string() << "\n";
        return;
    }
    if (name == mlbundle::kNemotronTokensRecording) {
        const auto script = arguments.positional("SCRIPT (token ID@CELL, comma-separated: 8@2,0@5,1@17)");
        const std::filesystem::path file = arguments.positional("FILE");
        arguments.finish();
        // The lower bound of 0.08 s is one 80 ms cell. The default of 2.8 s holds 35 cells, or 2.5
        // chunks of 14, so cell 17 in the sample script is frame 3 of the second chunk, counting
        // frames from zero.
        const double seconds = secondsText ? commandline::numberOption(*secondsText, "--seconds", 0.08,
                                                                       mlbundle::kLongestScriptedRecordingSeconds)
                                           : 2.8;
        try {
            mlbundle::writeNemotronTokensRecording(script, seconds, file);
        } catch (const std::invalid_argument& error) {
            throw commandline::UsageError(error.what());
        }
        std::cout << file.string() << "\n";
        return;
    }
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto* recording = mlbundle::findScriptedRecording(name);
    if (!recording) throw commandline::UsageError("unknown recording '" + name + "' (one of " + recordingNames() + ")");
    // Stays empty without --seconds, which leaves the length to the writer. A given value is
    // checked against this recording's own shortest length, so the lower limit differs from one
    // recording to another.
    std::optional<double> seconds;
    if (secondsText)
        seconds = commandline::numberOption(*secondsText, "--seconds", recording->shortestSeconds,
                                            mlbundle::kLongestScriptedRecordingSeconds);
    mlbundle::writeScriptedRecording(*recording, file, seconds);
    std::cout << file.string() << "\n";
}

// Built from the recordings table, so a new entry shows up in the help without a change here.
// Default lengths are printed with no decimals.
CommandUsage recordingUsage() {
    std::string summary = "writes the recording NAME as a 16 kHz mono WAV file:";
    for (const auto& recording : mlbundle::scriptedRecordings())
        summary += "\n        " + std::string(recording.name) + " (" +
                   foundation::fixedDecimal(recording.defaultSeconds, 0) + " s unless --seconds): " +
                   std::string(recording.description);
    return {"write-recording NAME FILE [--seconds N]", summary};
}

}  // namespace

// The usage entries for the two special recordings are written out as literals, so they do not
// follow a change to the constants that runWriteRecording compares with.
CommandGroup writeRecordingGroup() {
    return {"write-recording", "writes a scripted recording that the generated sets decode",
            {recordingUsage(),
             {"write-recording voices TURNS FILE",
              "writes the diarizer set's voices A and B in the turns TURNS (a voice and its seconds\n"
              "      each, comma-separated: A6,B6,A6) as a 16 kHz mono WAV file"},
             {"write-recording ml-nemotron SCRIPT FILE [--seconds N]",
              "writes the multilingual Nemotron set's tokens in its 80 ms cells (token ID@CELL, comma-separated:\n"
              "      8@2,0@5,1@17 is <en>, Hello and world, the last in frame 3 of the second chunk), silence\n"
              "      elsewhere, 2.8 s (2.5 chunks) unless --seconds, as a 16 kHz mono WAV file"}}, runWriteRecording};
}

}  // namespace velomirdev
