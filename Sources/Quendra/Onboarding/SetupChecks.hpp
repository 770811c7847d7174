#pragma once
// Small pieces the setup window and the Troubleshooting page share: the microphone permission as
// a view knows it, the shortcut's short name for sentences, whether the speech model's files are
// on disk, and the notification that asks the application to retry loading the model.
#include <string>

#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace coreaudio {
enum class AuthorizationStatus;
}

namespace quendra {

namespace SpeechModel {
struct Places;
}

enum class PermissionState { notAsked, waiting, denied, granted };
// The system's microphone answer as a page shows it: authorized granted, not determined not
// asked, restricted or denied denied.
PermissionState permissionState(coreaudio::AuthorizationStatus status);

// Posted on the application's notification centre with no object; the application delegate
// retries a failed speech model load and ignores it otherwise.
inline constexpr const char* QuendraRetrySpeechModel = "QuendraRetrySpeechModel";
// The model check's "Try Again": logs "speech model Try Again" and posts QuendraRetrySpeechModel
// on the default centre.
void retrySpeechModel();

// A mouse button by its running-text name ("the middle mouse button"); a key or modifier by its
// display name up to the first " (" ("Fn / Globe", "Right Super").
std::string shortcutShortName(const HotkeyChoice& shortcut);

// Whether every file of the speech model the application would load is in the model cache. No
// download or load starts.
bool speechModelOnDisk();
bool speechModelOnDisk(const SpeechModel::Places& places);

}  // namespace quendra
