/*
 * Answers whether a pane's grant is held by asking the audio and accessibility services afresh on
 * each call; no answer is kept here. The accessibility grant joins two conditions, the bus and key
 * posting, and prompting asks for whichever needs it before reading both again.
 */
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"

namespace quendra {

PermissionGrants::PermissionGrants(coreaudio::AudioHardware& hardware,
                                   accessibility::AccessibilityService& accessibility,
                                   const appkit::KeyboardEvents* keyboard, std::function<void()> askKeyPosting)
    : hardware_(hardware),
      accessibility_(accessibility),
      keyboard_(keyboard),
      askKeyPosting_(std::move(askKeyPosting)) {}

coreaudio::AuthorizationStatus PermissionGrants::microphoneAuthorization() const {
    return hardware_.microphoneAuthorization();
}

void PermissionGrants::requestMicrophoneAccess(std::function<void(bool granted)> answer) {
    hardware_.requestMicrophoneAccess(std::move(answer));
}

bool PermissionGrants::isProcessTrusted() const {
    // Without a keyboard the second condition counts as met and the bus alone decides.
    return accessibility_.isProcessTrusted(false) && (!keyboard_ || keyboard_->canPostEvents());
}

bool PermissionGrants::promptForAccessibility() {
    accessibility_.isProcessTrusted(true);
    // Asked only while posting is not yet possible, so a consent already given brings no second
    // request.
    if (keyboard_ && !keyboard_->canPostEvents() && askKeyPosting_) askKeyPosting_();
    return isProcessTrusted();
}

bool PermissionGrants::granted(SystemSettingsPane pane) const {
    // Denied and not determined both count as not granted.
    if (pane == SystemSettingsPane::microphone)
        return microphoneAuthorization() == coreaudio::AuthorizationStatus::authorized;
    return isProcessTrusted();
}

}  // namespace quendra
