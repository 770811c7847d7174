/*
 * Turns system and settings values into what setup pages show, and asks for a speech model retry
 * by posting a notification, so the caller needs no link to the code that loads the model.
 */
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"

namespace quendra {

PermissionState permissionState(coreaudio::AuthorizationStatus status) {
    switch (status) {
    case coreaudio::AuthorizationStatus::authorized: return PermissionState::granted;
    case coreaudio::AuthorizationStatus::notDetermined: return PermissionState::notAsked;
    case coreaudio::AuthorizationStatus::restricted:
    case coreaudio::AuthorizationStatus::denied: return PermissionState::denied;
    }
    // Reached only by a value outside the four named ones, which then counts as denied and not as
    // granted.
    return PermissionState::denied;
}

void retrySpeechModel() {
    appLog("speech model Try Again");
    foundation::NotificationCenter::defaultCenter().post(QuendraRetrySpeechModel);
}

std::string shortcutShortName(const HotkeyChoice& shortcut) {
    if (shortcut.kind == HotkeyChoice::Kind::mouse) return shortcut.compactName();
    std::string name = shortcut.displayName();
    // Cuts at the first bracket; a name without one, such as "Right Super", stays whole.
    if (auto bracket = name.find(" ("); bracket != std::string::npos) name.resize(bracket);
    return name;
}

// Checks the files of the one model chosen for these places, so another model's files do not
// count.
bool speechModelOnDisk(const SpeechModel::Places& places) { return places.filesPresent(chosenSpeechModel(places)); }

bool speechModelOnDisk() { return speechModelOnDisk(SpeechModel::Places::standard()); }

}  // namespace quendra
