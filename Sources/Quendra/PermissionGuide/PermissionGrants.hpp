#pragma once
// The two grants the guide and the setup and settings pages poll, as this desktop has them:
// - microphone: the sound server's kept answer (a capture that worked is authorized; a refused
//   one or no sound server is denied; not tried this run is not determined). Reading it never
//   captures; asking makes a short test capture of the default input.
// - accessibility: the session's accessibility bus is on and keys can be posted to other apps.
//   Asking switches the bus on and, where posting needs the desktop's consent (the RemoteDesktop
//   portal on Wayland), asks for it: that dialog is the system's prompt.
// Main loop only.
#include <functional>

#include "Sources/Quendra/PermissionGuide/GuideText.hpp"

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class KeyboardEvents;
}
namespace coreaudio {
class AudioHardware;
enum class AuthorizationStatus;
}  // namespace coreaudio

namespace quendra {

class PermissionGrants {
public:
    // `keyboard` may be null (no posting is then asked about); `askKeyPosting` asks the desktop
    // for its consent to post keys where it needs one (none where it does not).
    PermissionGrants(coreaudio::AudioHardware& hardware, accessibility::AccessibilityService& accessibility,
                     const appkit::KeyboardEvents* keyboard, std::function<void()> askKeyPosting = {});

    coreaudio::AuthorizationStatus microphoneAuthorization() const;
    // The answer comes on the main loop.
    void requestMicrophoneAccess(std::function<void(bool granted)> answer);
    bool isProcessTrusted() const;
    // Switches the accessibility bus on and asks for key posting; answers the grant now.
    bool promptForAccessibility();
    bool granted(SystemSettingsPane pane) const;

    coreaudio::AudioHardware& hardware() { return hardware_; }

private:
    coreaudio::AudioHardware& hardware_;
    accessibility::AccessibilityService& accessibility_;
    const appkit::KeyboardEvents* keyboard_;
    std::function<void()> askKeyPosting_;
};

}  // namespace quendra
