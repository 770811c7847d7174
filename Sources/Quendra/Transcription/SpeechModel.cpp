/*
 * Chooses between two Parakeet models from the stored choice, a marker file and the files on disk,
 * and removes v3's folder once Ultra has taken over. The functions that read or change state have
 * a short form that builds the standard Places and hands it to the overload doing the work, so
 * other folders and another store can be passed instead. The marker links the steps:
 * markUltraLoaded writes it, and only then can chosenSpeechModel prefer Ultra while v3 is still on
 * disk, or deleteOldModelIfUltraWorks go ahead.
 */
#include "Sources/Quendra/Transcription/SpeechModel.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Settings/SpeechModelName.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include <chrono>

namespace quendra {
namespace fs = std::filesystem;
using velomir::AsrModelVersion;

namespace {

// Must match the last component of Places::folder(v3); otherwise isOldModelFolder refuses and v3's
// files stay on disk.
constexpr const char* kOldModelFolderName = "parakeet-tdt-0.6b-v3";

// Bytes of every item below `folder` that has a size; an unreadable walk counts what it saw.
uintmax_t folderBytes(const fs::path& folder) {
    uintmax_t total = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code sizeError;
        if (!walk->is_regular_file(sizeError)) continue;
        const uintmax_t size = walk->file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

}  // namespace

namespace SpeechModel {

Places Places::standard() { return standard(UserDefaultsStore::standard(), Settings::shared().speechModel.get()); }

// The result holds a reference to `defaults`, so the store must outlive it.
Places Places::standard(const KeyValueStore& defaults, std::optional<AsrModelVersion> chosen) {
    return {defaults, SideFiles::appFolder(), velomir::MLModelConfigurationUtils::defaultModelsDirectory(), chosen,
            ModelSources::shared().mirrorGiven()};
}

fs::path Places::folder(AsrModelVersion version) const {
    return modelsFolder / velomir::folderName(velomir::repo(version));
}

bool Places::filesPresent(AsrModelVersion version) const {
    return velomir::AsrModels::modelsExist(folder(version), version);
}

std::string displayName(AsrModelVersion version) {
    return version == AsrModelVersion::ultra ? "Parakeet Ultra" : "Parakeet v3";
}

void markUltraLoaded() { markUltraLoaded(Places::standard()); }

void markUltraLoaded(const Places& places) {
    std::error_code error;
    // exists() returns false when the check itself fails, so `error` is tested too and a marker
    // that can't be examined is not overwritten.
    if (fs::exists(places.marker(), error) || error) return;
    try {
        foundation::writeFileAtomically(places.marker(),
                                        foundation::iso8601UTC(std::chrono::system_clock::now()));
    } catch (const std::exception&) {
        // A missing marker only means v3 keeps its files a little longer.
    }
}

void deleteOldModelIfUltraWorks(AsrModelVersion inUse) {
    deleteOldModelIfUltraWorks(inUse, Places::standard());
}

void deleteOldModelIfUltraWorks(AsrModelVersion inUse, const Places& places) {
    std::error_code error;
    const bool marked = fs::exists(places.marker(), error);
    if (inUse != AsrModelVersion::ultra || !marked || !places.filesPresent(AsrModelVersion::v3) ||
        places.chosen == AsrModelVersion::v3 ||
        speechModelNamed(places.defaults.string("compareModel")) == AsrModelVersion::v3)
        return;
    // Normalizing first means the name check and remove_all see the same plain path:
    // "Models/x/../parakeet-tdt-0.6b-v3" becomes "Models/parakeet-tdt-0.6b-v3".
    const fs::path folder = places.folder(AsrModelVersion::v3).lexically_normal();
    if (!isOldModelFolder(folder)) {
        appLog("speech model: not deleting v3, unexpected folder " + folder.string());
        return;
    }
    // Measured before the removal, and whole decimal megabytes only: 478123456 bytes give 478.
    const uintmax_t megabytes = folderBytes(folder) / 1000000;
    fs::remove_all(folder, error);
    if (error)
        appLog("speech model: couldn't delete v3's files: " + error.message());
    else
        appLog("speech model: deleted Parakeet v3's files (" + std::to_string(megabytes) +
               " MB) now that Ultra works");
}

bool isOldModelFolder(const fs::path& folder) {
    // The leading slash in the suffix makes a parent such as "/MyVelomir/Models" fail.
    return folder.filename() == kOldModelFolderName &&
           folder.parent_path().string().ends_with("/Velomir/Models");
}

}  // namespace SpeechModel

AsrModelVersion chosenSpeechModel() { return chosenSpeechModel(SpeechModel::Places::standard()); }

AsrModelVersion chosenSpeechModel(const SpeechModel::Places& places) {
    if (places.chosen) return *places.chosen;
    std::error_code error;
    if (fs::exists(places.marker(), error) && places.filesPresent(AsrModelVersion::ultra))
        return AsrModelVersion::ultra;
    // Tested before Ultra's files alone, so an Ultra that is on disk but has no marker does not
    // displace a v3 that is present.
    if (places.filesPresent(AsrModelVersion::v3)) return AsrModelVersion::v3;
    return places.mirrorGiven || places.filesPresent(AsrModelVersion::ultra) ? AsrModelVersion::ultra : AsrModelVersion::v3;
}

}  // namespace quendra
