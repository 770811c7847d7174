// speakers: the streaming diarizer's speaker database over a file of known speakers.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Platform/Foundation/FileIO.hpp"  // writeFileInPlace
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"
#include "Velomir/Diarization/Streaming/SpeakerManager.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace velomirdev {
namespace {

using velomir::SpeakerInitializationMode;

SpeakerInitializationMode modeNamed(const std::string& name) {
    if (name == "skip") return SpeakerInitializationMode::skip;
    if (name == "merge") return SpeakerInitializationMode::merge;
    if (name == "overwrite") return SpeakerInitializationMode::overwrite;
    if (name == "reset") return SpeakerInitializationMode::reset;
    throw commandline::UsageError("--mode must be skip, merge, overwrite or reset, not '" + name + "'");
}

void runSpeakers(commandline::CommandArguments& arguments) {
    const auto mode = modeNamed(arguments.value("--mode").value_or("skip"));
    const auto output = arguments.value("--write");
    const std::string command = arguments.positional("COMMAND");
    if (command != "load") throw commandline::UsageError("unknown speakers command '" + command + "'");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();

    const auto speakers = decodedInputFile(file, velomir::speakersFromJSON);
    // The streaming diarizer's settings; loading reads none of them.
    velomir::SpeakerManager manager(0.65f, 0.45f, 1.0f, 2.0f);
    manager.initializeKnownSpeakers(speakers, mode, true);
    std::vector<velomir::Speaker> loaded;
    for (const auto& id : manager.speakerIds()) {
        const auto speaker = *manager.getSpeaker(id);
        // The file's texts quoted: a name cannot forge a line of its own.
        std::cout << "speaker " << unicode::replacingControlCharacters(id) << " " << quotedPiece(speaker.name)
                  << " history " << speaker.rawEmbeddings.size()
                  << " duration " << foundation::fixedDecimal(speaker.duration, 2) << " updates "
                  << speaker.updateCount << (speaker.isPermanent ? " permanent" : "") << "\n";
        loaded.push_back(speaker);
    }
    std::cout << "next id " << manager.nextSpeakerId() << "\n";
    if (output) foundation::writeFileInPlace(*output, velomir::speakersJSON(loaded) + "\n");
}

}  // namespace

CommandGroup speakersGroup() {
    return {"speakers",
            "loads known speakers into the streaming diarizer's speaker database (SpeakerManager)",
            {{"speakers load FILE [--mode skip|merge|overwrite|reset] [--write OUT]",
              "loads the JSON list of speakers in FILE (as the diarizer does: skip, keeping permanent\n"
              "      speakers), prints \"speaker ID \\\"NAME\\\" history N duration SECONDS updates N [permanent]\"\n"
              "      per speaker and the next id; --write writes the loaded speakers to OUT in the same form"}},
            runSpeakers};
}

}  // namespace velomirdev
