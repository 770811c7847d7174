#pragma once
// AT-SPI roles under the role names the callers know ("AXTextField", "AXTextArea", "AXWindow",
// ...). Roles with no counterpart are "AXUnknown".
#include <string>

namespace accessibility {

// `role` is an AtspiRole; a multi-line text object is a text area.
std::string roleName(int role, bool multiLine);
// "AXSecureTextField" for a password field, else empty.
std::string subroleName(int role);
// The roles of windows: frames, dialogs, windows, alerts.
bool isWindowRole(int role);
bool isPasswordRole(int role);

}  // namespace accessibility
