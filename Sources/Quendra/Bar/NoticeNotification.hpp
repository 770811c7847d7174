#pragma once
// A bar notice as a desktop notification, where the bar shows no panel (GNOME): such desktops
// show a notice in one line, title first, so the title is the notice's reason alone and the body
// the rest. "Couldn't type into gedit: your keyboard layout has no key for “é”. The text is in
// History." becomes the title "Your keyboard layout has no key for “é”" and the body "Couldn't
// type into gedit. The text is in History."; a notice of one short clause is its title alone.
#include <string>

#include "Platform/AppKit/UserNotifications.hpp"

namespace quendra {

appkit::UserNotification noticeNotification(const std::string& message);

}  // namespace quendra
