/*
 * Runs the two sound modes of the command line and turns their outcome into an exit status, 0 for
 * success and 1 for failure, with failures told on standard error.
 */
#include "Sources/Quendra/Shell/SoundCommands.hpp"

#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Sounds/SoundCheck.hpp"
#include "Sources/Quendra/Sounds/SoundExport.hpp"

#include <unistd.h>

namespace quendra {

int runExportSoundsMode(const std::vector<std::string>& arguments) {
    try {
        // The folder is the third argument, so the caller must pass at least three.
        exportSounds(arguments[2]);
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, "could not export the sounds to " + arguments[2] + ": " + error.what() + "\n");
        return 1;
    }
    return 0;
}

int runSoundCheckMode() {
    bool anyPlayer = false;
    const bool passed = soundCheck(coreaudio::systemAudioOutput(), foundation::RunLoop::main(), [&](const std::string& line) {
        anyPlayer = true;
        foundation::writeAll(STDOUT_FILENO, line + "\n");
    });
    // A check that reported no line at all had nothing to play on.
    if (!anyPlayer)
        foundation::writeAll(STDERR_FILENO, "sound check: no sound can be played (no sound server answered)\n");
    return passed ? 0 : 1;
}

}  // namespace quendra
