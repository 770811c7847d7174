#pragma once
// Every style's sounds as WAVE files in a folder, for listening to them outside the app: for
// each style in declaration order "<style>-start.wav", "<style>-stop.wav" and
// "<style>-start-wake.wav", and "styles.js" with the styles' catalogue rows. Files of the same
// names are replaced; the folder is made with its parents.
#include <filesystem>

namespace quendra {

// Throws std::exception with the reason when the folder cannot be made or written.
void exportSounds(const std::filesystem::path& folder);

}  // namespace quendra
