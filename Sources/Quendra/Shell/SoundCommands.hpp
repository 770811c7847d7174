#pragma once
// The sound modes of the command line: `--export-sounds <folder>` writes every style's sounds
// and their catalogue; `--sound-check` plays two start sounds and reports whether they really
// played (status 1, saying why on standard error, when no sound can be played at all).
#include <string>
#include <vector>

namespace quendra {

int runExportSoundsMode(const std::vector<std::string>& arguments);
int runSoundCheckMode();

}  // namespace quendra
