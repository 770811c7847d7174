#pragma once
// Which transducer model the application dictates with, the marker that the newer model has
// loaded on this machine, and freeing the older model's disk space once the newer one works.
#include "Velomir/ASR/AsrModelVersion.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quendra {

class KeyValueStore;

namespace SpeechModel {

// Where the choice looks: the user's choice (the settings' `speechModel`), the user defaults
// ("compareModel"), the application folder (the "ultra-loaded" marker) and the package's models
// folder (one folder per version).
struct Places {
    const KeyValueStore& defaults;
    std::filesystem::path appFolder;
    std::filesystem::path modelsFolder;
    std::optional<velomir::AsrModelVersion> chosen = {};
    // A mirror serves the product's sets (ModelSources::mirrorGiven): the only source of
    // Parakeet Ultra.
    bool mirrorGiven = false;

    // The standard user defaults with the shared settings' choice, Application Support/Quendra
    // and Application Support/Velomir/Models.
    static Places standard();
    // The standard folders with the given defaults and choice.
    static Places standard(const KeyValueStore& defaults, std::optional<velomir::AsrModelVersion> chosen);
    std::filesystem::path marker() const { return appFolder / "ultra-loaded"; }
    std::filesystem::path folder(velomir::AsrModelVersion version) const;
    bool filesPresent(velomir::AsrModelVersion version) const;
};

// "Parakeet Ultra" for ultra, "Parakeet v3" for every other version.
std::string displayName(velomir::AsrModelVersion version);

// Writes the marker with the current time unless it exists; failures are ignored.
void markUltraLoaded();
void markUltraLoaded(const Places& places);

// Deletes v3's folder once ultra is in use, has loaded here and nothing asks for v3; logs what
// it did (nothing when the conditions do not hold).
void deleteOldModelIfUltraWorks(velomir::AsrModelVersion inUse);
void deleteOldModelIfUltraWorks(velomir::AsrModelVersion inUse, const Places& places);

// True only for ".../Velomir/Models/parakeet-tdt-0.6b-v3"; the path is taken as given.
bool isOldModelFolder(const std::filesystem::path& folder);

}  // namespace SpeechModel

// The stored preference, else ultra once it has loaded here and is on disk, else v3 while its
// files are on disk, else ultra when its files are on disk or a mirror serves it, else v3 (made
// from its maker's checkpoint).
velomir::AsrModelVersion chosenSpeechModel();
velomir::AsrModelVersion chosenSpeechModel(const SpeechModel::Places& places);

}  // namespace quendra
