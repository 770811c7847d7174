#pragma once
// AT-SPI roles under the role names the callers know ("AXTextField", "AXTextArea", "AXWindow",
// ...). Roles with no counterpart are "AXUnknown".
#include <string>

namespace accessibility {

// `role` is an AtspiRole; a multi-line text object is a text area, a password field always a
// text field. Web documents are web areas; labels, static text and paragraphs static text;
// toolbars, tab lists, menus, buttons and combo boxes keep names the reply picker skips.
std::string roleName(int role, bool multiLine);
// "AXSecureTextField" for a password field, else empty.
std::string subroleName(int role);
// The landmark subrole of a group from its "xml-roles" attribute ("contentinfo" ->
// "AXLandmarkContentInfo", "banner", "navigation", "main", ...), else empty.
std::string landmarkSubrole(const std::string& xmlRoles);
// The roles of windows: frames, dialogs, windows, alerts.
bool isWindowRole(int role);
bool isPasswordRole(int role);

}  // namespace accessibility
