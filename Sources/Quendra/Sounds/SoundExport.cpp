/*
 * Writes three sound files for each style into a folder, then a script describing the same styles.
 */
#include "Sources/Quendra/Sounds/SoundExport.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Sounds/SoundStyleTexts.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <string>

namespace quendra {

void exportSounds(const std::filesystem::path& folder) {
    // Creates missing parent folders too and accepts a folder that is already there.
    std::filesystem::create_directories(folder);
    std::vector<SoundStyle> styles;
    for (SoundStyle style : foundation::allCases<SoundStyle>()) {
        styles.push_back(style);
        // The raw value starts each file name: twoThree gives twoThree-start.wav,
        // twoThree-stop.wav and twoThree-start-wake.wav.
        const std::string stem(foundation::rawValue(style));
        foundation::writeFileAtomically(folder / (stem + "-start.wav"), Sounds::waveData(style, true, false));
        foundation::writeFileAtomically(folder / (stem + "-stop.wav"), Sounds::waveData(style, false, false));
        foundation::writeFileAtomically(folder / (stem + "-start-wake.wav"), Sounds::waveData(style, true, true));
    }
    foundation::writeFileAtomically(folder / "styles.js", soundStylesScript(soundStyleCatalogueRows(styles)));
}

}  // namespace quendra
